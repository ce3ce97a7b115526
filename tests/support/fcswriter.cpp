/*
 * Turns a layout description into the bytes of a file. The Spec functions fill an FcsLayout that a
 * caller can still alter; BuildFcs then encodes the data, joins the keywords into the text segment
 * and computes the header last, because its offsets depend on the sizes of both. Deliberate damage
 * changes only written numbers, left-out keywords, a prefix or the final length. WriteFcs puts the
 * same bytes on disk.
 */
#include "support/fcswriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace testsupport {

namespace {

bool Omitted(const FcsLayout& s, const std::string& key) {
    return std::find(s.omit.begin(), s.omit.end(), key) != s.omit.end();
}

// A value with every delimiter doubled, as the standard escapes it.
std::string Escape(const std::string& v, char delim) {
    std::string out;
    for (char c : v) {
        out += c;
        if (c == delim) out += c;
    }
    return out;
}

void PutUnsigned(std::string& out, uint64_t v, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        // For 0x0102 in two bytes, big-endian shifts by 8 then 0 and gives 01 02; little-endian
        // gives 02 01.
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out += static_cast<char>((v >> shift) & 0xff);
    }
}

void PutValue(std::string& out, double v, int bits, char dataType, bool bigEndian) {
    const int bytes = bits / 8;
    // Floats keep their bit pattern, copied by memcpy; other widths under 'F' fall through to the
    // integer path.
    if (dataType == 'F' && bytes == 4) {
        const float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        PutUnsigned(out, u, 4, bigEndian);
        return;
    }
    // Going through int64_t drops the fraction and keeps negatives defined: -1 in 16 bits becomes
    // ff ff.
    PutUnsigned(out, static_cast<uint64_t>(static_cast<int64_t>(v)), bytes, bigEndian);
}

std::string HeaderNumber(long v, bool zeroPadded) {
    char buf[16];
    std::snprintf(buf, sizeof buf, zeroPadded ? "%08ld" : "%8ld", v);
    // Each header field is exactly eight characters, so offsets must stay below 100,000,000 or the
    // last digit is lost.
    return std::string(buf, 8);
}

}  // namespace

FcsLayout ListModeSpec(int parameters, int bits, long range, const std::vector<std::vector<double>>& events) {
    FcsLayout s;
    for (int i = 0; i < parameters; ++i) {
        std::string name = "P";
        name.append(std::to_string(i + 1));
        s.params.push_back({name, bits, range});
    }
    s.events = events;
    return s;
}

FcsLayout CorrelatedMapSpec(const std::string& xName, const std::string& yName, const std::vector<uint16_t>& map,
                            int size) {
    FcsLayout s;
    s.mode = 'C';
    s.params = {{xName, 16, size}, {yName, 16, size}};
    s.map = map;
    // A map has no event rows, so without this sum BuildFcs would write $TOT as 0.
    long total = 0;
    for (uint16_t c : map) total += c;
    s.tot = total;
    return s;
}

FcsLayout OnePeakHistogramSpec(double mean, double height, double floor) {
    FcsLayout s;
    s.mode = 'U';
    s.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> counts(256, 0);
    // With mean 100, height 1000 and floor 10, channel 100 gets 1010 and channel 103 gets 616, the
    // fraction cut off.
    for (int c = 0; c < 256; ++c)
        counts[c] = static_cast<uint32_t>(height * std::exp(-0.5 * std::pow((c - mean) / 3.0, 2)) + floor);
    s.histograms = {counts};
    return s;
}

FcsLayout CountsHistogramSpec(const std::vector<double>& counts) {
    FcsLayout s;
    s.mode = 'U';
    s.params = {{"FL2-A", 32, 256}};
    std::vector<uint32_t> rounded;
    for (double c : counts) rounded.push_back(static_cast<uint32_t>(std::lround(c)));
    s.histograms = {rounded};
    return s;
}

std::string BuildFcs(const FcsLayout& s) {
    std::string data;
    const int n = static_cast<int>(s.params.size());
    if (s.mode == 'L') {
        // Each event yields exactly n values: short rows are filled with zeros, surplus values
        // ignored.
        for (const auto& ev : s.events)
            for (int p = 0; p < n; ++p)
                PutValue(data, p < static_cast<int>(ev.size()) ? ev[p] : 0.0, s.params[p].bits, s.dataType, s.bigEndian);
    } else if (s.mode == 'U') {
        for (int p = 0; p < n && p < static_cast<int>(s.histograms.size()); ++p)
            for (uint32_t c : s.histograms[p]) PutUnsigned(data, c, s.params[p].bits / 8, s.bigEndian);
    } else if (s.mode == 'C') {
        for (uint16_t c : s.map) PutUnsigned(data, c, 2, false);
    }

    std::vector<std::pair<std::string, std::string>> kv;
    auto add = [&](const std::string& k, const std::string& v) {
        if (!Omitted(s, k)) kv.emplace_back(k, v);
    };
    add("$BYTEORD", s.bigEndian ? "4,3,2,1" : "1,2,3,4");
    add("$DATATYPE", std::string(1, s.dataType));
    add("$MODE", std::string(1, s.mode));
    add("$NEXTDATA", "0");
    add("$PAR", std::to_string(s.par >= 0 ? s.par : n));
    add("$TOT", std::to_string(s.tot >= 0 ? s.tot : static_cast<long>(s.events.size())));
    for (int p = 0; p < n; ++p) {
        auto key = [p](const char* letter) {
            std::string k = "$P";
            k.append(std::to_string(p + 1)).append(letter);
            return k;
        };
        add(key("B"), std::to_string(s.params[p].bits));
        add(key("E"), "0,0");
        add(key("N"), s.params[p].name);
        add(key("R"), std::to_string(s.params[p].range));
    }
    // These bypass the omit list, so a test can omit a standard keyword and supply its own value
    // here.
    for (const auto& e : s.keywords) kv.push_back(e);

    std::string text(1, s.delimiter);
    for (const auto& [k, v] : kv) {
        text.append(Escape(k, s.delimiter)).push_back(s.delimiter);
        text.append(Escape(v, s.delimiter)).push_back(s.delimiter);
    }

    // The ten-character version field plus six eight-character numbers make 58 bytes. Offsets are
    // inclusive and count from the header, not the prefix: 100 bytes of text span 58 to 157, and
    // data starts at 158.
    const long textBegin = 58;
    const long textEnd = textBegin + static_cast<long>(text.size()) - 1;
    const long dataBegin = textEnd + 1;
    const long dataEnd = dataBegin + static_cast<long>(data.size()) - 1 + s.dataEndShift;
    std::string header = "FCS2.0    ";
    for (long v : {textBegin, textEnd, dataBegin, dataEnd, 0L, 0L}) header.append(HeaderNumber(v, s.zeroPaddedHeader));
    std::string file = s.prefix;
    file.append(header).append(text).append(data);
    // Cutting comes after the header is built, so its offsets still describe the full file; the
    // length includes the prefix.
    if (s.truncateAt >= 0 && s.truncateAt < static_cast<long>(file.size())) file.resize(static_cast<std::size_t>(s.truncateAt));
    return file;
}

std::string WriteFcs(const std::string& path, const FcsLayout& shape) {
    const std::string bytes = BuildFcs(shape);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace testsupport
