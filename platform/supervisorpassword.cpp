/*
 * Makes, stores and checks a one-line password record. WritePasswordFile validates the password,
 * has MakePasswordRecord salt and digest it, and writes the result. CheckPassword goes the other
 * way: ParseRecord takes the line apart, then the typed password is digested with the stored salt
 * and round count and compared with the stored digest. Both directions share Digest, so a change
 * to its hash or output length makes existing records fail.
 */
#include "platform/supervisorpassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/wholefile.h"
#include "platform/atomicfile.h"
#include "platform/folders.h"

namespace platform {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Must stay a multiple of 4, because the salt is filled as 32-bit words.
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

QByteArray Digest(const std::string& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray(password.data(), static_cast<qsizetype>(password.size())),
                                              salt, iterations, kDigestBytes);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    // ParseRecord admits only digests of kDigestBytes, the length Digest produces, so for
    // CheckPassword the sizes agree and the full loop runs.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Record {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// Bad and TooManyRounds stay apart because CheckPassword reports them as different results.
enum class Parsed { Good, Bad, TooManyRounds };

// The contents of r count only when the result is Good; on other results it may be partly filled.
Parsed ParseRecord(std::string_view text, Record& r) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string_view parts[4];
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a '$' and the fourth takes the rest. Too few separators
        // fail here; an extra one lands in the digest text, where the strict base64 decoding
        // rejects it.
        const std::size_t end = i < 3 ? text.find('$') : text.size();
        if (end == std::string_view::npos) return Parsed::Bad;
        parts[i] = text.substr(0, end);
        text = i < 3 ? text.substr(end + 1) : std::string_view();
    }
    if (parts[0] != kScheme) return Parsed::Bad;
    // The round count is digits only; a count too large for the number type asks for too many.
    const std::string_view count = parts[1];
    if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return Parsed::Bad;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), r.iterations);
    // A count such as 99999999999 does not fit an int, so it is reported here, before the salt and
    // digest are looked at.
    if (ec == std::errc::result_out_of_range) return Parsed::TooManyRounds;
    if (ec != std::errc() || end != count.data() + count.size()) return Parsed::Bad;
    if (r.iterations < kPasswordMinIterations) return Parsed::Bad;
    const auto decode = [](std::string_view s, QByteArray& out) {
        const auto result = QByteArray::fromBase64Encoding(QByteArray(s.data(), static_cast<qsizetype>(s.size())),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!result) return false;
        out = *result;
        return true;
    };
    if (!decode(parts[2], r.salt) || !decode(parts[3], r.digest) || r.salt.size() < 8 || r.digest.size() != kDigestBytes)
        return Parsed::Bad;
    // Checked last, so a record with a count above the limit that still fits an int must be well
    // formed to get this result.
    return r.iterations > kPasswordMaxIterations ? Parsed::TooManyRounds : Parsed::Good;
}

}  // namespace

std::string SupervisorPasswordPath() {
    return JoinPath(KnownFolderPath(KnownFolder::Common), kSupervisorPasswordFileName);
}

std::string MakePasswordRecord(const std::string& password, int iterations) {
    // The same limits as in ParseRecord, so a record made here is not refused later for its round
    // count.
    if (password.empty() || iterations < kPasswordMinIterations || iterations > kPasswordMaxIterations) return {};
    quint32 words[kSaltBytes / 4];
    // Four words of 4 bytes give the 16 salt bytes, drawn from the operating system's generator.
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    const QByteArray digest = Digest(password, salt, iterations);
    // Base64 has no '$', so the separators stay unambiguous. With 210000 rounds the line is 13 + 1
    // + 6 + 1 + 24 + 1 + 44 + 1 = 91 bytes, well under the 4096 CheckPassword accepts.
    std::string record(kScheme);
    record += '$' + std::to_string(iterations) + '$' + salt.toBase64().toStdString() + '$' +
              digest.toBase64().toStdString() + '\n';
    return record;
}

bool WritePasswordFile(const std::string& path, const std::string& password, std::string& error,
                       int iterations) {
    if (password.empty()) {
        error = "The password is empty.";
        return false;
    }
    if (password.size() > static_cast<std::size_t>(kSupervisorPasswordMaxLength)) {
        error = "The password is longer than " + std::to_string(kSupervisorPasswordMaxLength) + " characters.";
        return false;
    }
    const std::string record = MakePasswordRecord(password, iterations);
    // An empty password was refused above, so an empty record means the round count is out of
    // range.
    if (record.empty()) {
        error = "The password could not be digested.";
        return false;
    }
    if (!WriteWholeFile(path, record, &error)) return false;
    // Every user's program reads it; only its owner (the administrator) writes it.
    ::chmod(path.c_str(), 0644);
    return true;
}

PasswordCheck CheckPassword(const std::string& path, const std::string& typed) {
    std::string bytes;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PasswordCheck::NotSet;
    if (!ReadWholeFile(path, bytes) || bytes.size() > 4096) return PasswordCheck::Unreadable;
    Record r;
    // The round limit is enforced before Digest runs, so an excessive count costs no digest time.
    switch (ParseRecord(bytes, r)) {
    case Parsed::Bad: return PasswordCheck::Unreadable;
    case Parsed::TooManyRounds: return PasswordCheck::TooManyRounds;
    case Parsed::Good: break;
    }
    // Comes after the record checks, so a missing or invalid file is reported even when nothing
    // was typed.
    if (typed.empty()) return PasswordCheck::Wrong;
    return SameBytes(Digest(typed, r.salt, r.iterations), r.digest) ? PasswordCheck::Right : PasswordCheck::Wrong;
}

}  // namespace platform
