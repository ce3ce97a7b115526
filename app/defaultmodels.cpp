// The six default models of [Default_Model]: each model text is seven option letters, the
// S-phase order digit and a name of up to 16 characters. A text is spread into the application's
// model table and the saved model sets; slot 1 also becomes the current fit options.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/appglobals.h"
#include "app/settingslines.h"
#include "app/tarlonapp.h"
#include "engine/arrays.h"
#include "document/tarlondoc.h"
#include "platform/profile.h"

namespace {

const char* const kModelDefaults[6] = {
    "NNNNYNY0SL S0",        "NNNNYNY0Sliced Bkgd", "NNANYNY0 +G2/G1 Fixed",
    "NNCNYYY0 +Aggregates", "NNNNYNY1 +S Order = 1", "YYNYYNY1 +CVs Fixed"};

// The table's seven letter arrays in model-text order.
char* LetterTable(int option) {
    ModelCharacteristicsTable& t = g_ModelCharacteristics;
    char* tables[7] = {t.G2CV, t.AnCV, t.G2G1, t.AddedCV, t.BkgRefit, t.Aggregates, t.Sliced};
    return tables[option];
}

}  // namespace

void CTarlonApp::StoreDefaultModelText(int slot) {
    if (slot < 1 || slot > 6) return;
    const int i = slot - 1;
    // A text shorter than its letters gets 'N' (option off) for each missing letter, and an order
    // outside 0..2 is kept within it: the engine knows no other values.
    for (int option = 0; option < 7; ++option) {
        const char letter = m_szModelText[option] != '\0' ? m_szModelText[option] : 'N';
        cModelSets_Saved.SlotOption(option, slot) = letter;
        LetterTable(option)[i] = letter;
    }
    const int16_t order = static_cast<int16_t>(std::clamp(m_szModelText[7] - '0', 0, 2));
    cModelSets_Saved.SlotSOrder(slot) = order;
    g_ModelCharacteristics.SOrder[i] = order;
    if (g_ModelCharacteristics.Aggregates[i] == 'S') g_cAggregateType = 'S';

    if (slot == 1) LoadModelOptions();

    char name[16] = {};
    std::memcpy(name, m_szModelText + 8, 16);  // the field is 30 characters: 8 + 16 fit
    std::memcpy(cModelSets_Saved.SlotCodeText(slot), name, 16);
    std::memcpy(g_ModelCharacteristics.Name[i], name, 16);

    for (int s = 1; s <= 6; ++s) {
        if (cModelSets_Saved.SlotOption(kSlotOptAggregates, s) == 'N') continue;
        cModelSets_Saved.SlotOption(kSlotOptAggregates, s) = g_cAggregateType;
        g_ModelCharacteristics.Aggregates[s - 1] = g_cAggregateType;
    }
}

void CTarlonApp::LoadModelOptions() {
    const ModelCharacteristicsTable& t = g_ModelCharacteristics;
    for (int slot = 1; slot <= 6; ++slot) {
        const int i = slot - 1;
        cModelSets_Saved.SlotSOrder(slot) = t.SOrder[i];
        for (int option = 0; option < 7; ++option)
            cModelSets_Saved.SlotOption(option, slot) = LetterTable(option)[i];
        std::memcpy(cModelSets_Saved.SlotCodeText(slot), t.Name[i], 16);
    }
    cFitOptions_Saved.OptG2CV = t.G2CV[0];
    cFitOptions_Saved.OptAnCV = t.AnCV[0];
    cFitOptions_Saved.OptG2G1 = t.G2G1[0];
    cFitOptions_Saved.OptAddedCV = t.AddedCV[0];
    cFitOptions_Saved.OptBkgRefit = t.BkgRefit[0];
    cFitOptions_Saved.OptAggregates = t.Aggregates[0];
    cFitArrays_Saved.cSlicedNuclei = t.Sliced[0];
    cFitArrays_Saved.iSOrder = t.SOrder[0];
}

void CTarlonApp::ReadDefaultModelSection(SettingsLines& in) {
    in.Next();
    for (int n = 1; n <= 6; ++n) {
        const std::string key = "Model" + std::to_string(n) + "=";
        ReadSettingString(m_szModelText, sizeof m_szModelText, in.Next(), key.c_str(),
                          kModelDefaults[n - 1]);
        StoreDefaultModelText(n);
    }
    const int16_t autoModel =
        static_cast<int16_t>(std::clamp(ReadSettingInt(in.Next(), "AutoModel=", 4), 1, 6));
    cModelSelect_Saved.iAutoSlot = autoModel;
    m_nAutofitShowModel = autoModel;
    cModelSets_Saved.iAutoModelSlot = autoModel;
    m_nAutoModel = autoModel;
}

void CTarlonApp::WriteDefaultModels() {
    const ModelCharacteristicsTable& t = g_ModelCharacteristics;
    for (int n = 1; n <= 6; ++n) {
        const int i = n - 1;
        char value[30] = {};
        for (int option = 0; option < 7; ++option) {
            const char letter = LetterTable(option)[i];
            value[option] = letter != '\0' ? letter : 'N';
            cModelSets_Saved.SlotOption(option, n) = value[option];
        }
        value[7] = static_cast<char>('0' + std::clamp<int>(t.SOrder[i], 0, 2));
        std::memcpy(value + 8, t.Name[i], 16);  // the value ends at the name's terminator
        cModelSets_Saved.SlotSOrder(n) = static_cast<int16_t>(std::clamp<int>(t.SOrder[i], 0, 2));
        std::memcpy(cModelSets_Saved.SlotCodeText(n), t.Name[i], 16);
        const std::string key = "Model" + std::to_string(n);
        platform::WritePrivateProfileString("Default_Model", key.c_str(), value, g_SettingsFile);
    }
}

void CTarlonApp::StoreDefaultModels() { WriteDefaultModels(); }

void CTarlonApp::WriteDefaultModelSection(std::string& out) {
    out += "[Default_Model]\r\n";
    const ModelCharacteristicsTable& t = g_ModelCharacteristics;
    for (int n = 1; n <= 6; ++n) {
        const int i = n - 1;
        std::memset(m_szModelText, 0, sizeof m_szModelText);
        for (int option = 0; option < 7; ++option) {
            const char letter = LetterTable(option)[i];
            m_szModelText[option] = letter != '\0' ? letter : 'N';
        }
        m_szModelText[7] = static_cast<char>('0' + std::clamp<int>(t.SOrder[i], 0, 2));
        std::memcpy(m_szModelText + 8, t.Name[i], 16);
        out += "Model" + std::to_string(n) + "=" + std::string(TextView(m_szModelText)) + "\r\n";
    }
    out += "AutoModel=" + settingsfmt::Int(cModelSelect_Saved.iAutoSlot) + "\r\n";
}

void CTarlonApp::ApplyModel1ToActiveDoc() {
    // Only an analysis document.
    CTarlonDoc* doc = ActiveDocument();
    if (doc == nullptr || m_nAnalysisDocs <= 0) return;
    ModelSets& own = *doc->m_pModelSets;
    // Slot 1 of the document's model sets becomes the current model.
    for (int option = 0; option < 7; ++option) cModelSets_Saved.shellChars[option] = own.SlotOption(option, 1);
    cModelSets_Saved.shellShort = own.SlotSOrder(1);
    // The fit options follow it.
    const char* letters = cModelSets_Saved.shellChars;
    cFitOptions_Saved.OptG2CV = letters[0];
    cFitOptions_Saved.OptAnCV = letters[1];
    cFitOptions_Saved.OptG2G1 = letters[2];
    cFitOptions_Saved.OptAddedCV = letters[3];
    cFitOptions_Saved.OptBkgRefit = letters[4];
    cFitOptions_Saved.OptAggregates = letters[5];
    cFitArrays_Saved.cSlicedNuclei = letters[6];
    cFitArrays_Saved.iSOrder = cModelSets_Saved.shellShort;
    // What the window shows under the new model.
    cShowFlags.Flag10 = cAnalysisVars_Saved.interpchar == 'Y' ? 1 : 0;
    cShowFlags.Flag[8] = 1;
    cShowFlags.ToShowData = 1;
    cModelSets_Saved.iConfidenceCommand = -1;
    // The document takes the switches, scales, options and model sets.
    *doc->m_pShowFlags = cShowFlags;
    *doc->m_pScaleFlags = cScaleFlags_Saved;
    *doc->m_pFitOptions = cFitOptions_Saved;
    *doc->m_pFitArrays = cFitArrays_Saved;
    *doc->m_pModelSets = cModelSets_Saved;
    // Slot 1 of its model sets holds the current model again.
    for (int option = 0; option < 7; ++option) doc->m_pModelSets->SlotOption(option, 1) = cModelSets_Saved.shellChars[option];
    doc->m_pModelSets->SlotSOrder(1) = cModelSets_Saved.shellShort;
    doc->m_pModelSets->iConfidenceCommand = -1;
}
