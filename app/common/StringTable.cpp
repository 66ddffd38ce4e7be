#include "StringTable.h"

#include <cstdio>
#include <iterator>

namespace {
struct Entry {
    int id;
    const char* text;
};

constexpr Entry kTable[] = {
    {IDS_ABOUTBOX, "&About Pairvex..."},
    {IDS_SELECT_FOLDER, "Sélection du dossier à analyser"},
    {IDS_INVALID_FOLDER, "Le dossier est invalide"},
    {IDS_SCAN_DONE, "L'analyse est terminée"},
    {IDS_CONFIRM_QUIT, "Voulez-vous vraiment quitter ?"},
    {IDS_PROGRESS, "Fichiers analysés : %ld - Octets analysés : %lld - Veuillez patienter !"},
    {IDS_FINISHED, "Fichiers analysés : %ld - Octets analysés : %lld - Opération terminée !"},
    {IDS_EXPORT_DONE, "Export terminé"},
    {IDS_EXPORT_ERROR, "Erreur lors de l'export"},
    {IDS_OUT_OF_MEMORY, "Mémoire insuffisante : la recherche a été arrêtée."},
    {IDS_DUPLICATES_SUMMARY,
     "Groupes de doublons : %s - Fichiers : %s - Doublons : %s - Espace libérable : %s"},
    {IDS_SIZE_BYTE, "%s octet"},
    {IDS_SIZE_BYTES, "%s octets"},
    {IDS_SIZE_KIB, "Kio"},
    {IDS_SIZE_MIB, "Mio"},
    {IDS_SIZE_GIB, "Gio"},
    {IDS_SIZE_TIB, "Tio"},
    {IDS_SIZE_PIB, "Pio"},
    {IDS_SIZE_EIB, "Eio"},
    {IDS_CHECK_OK, "%s: OK"},
    {IDS_CHECK_FAILED, "%s: FAILED"},
    {IDS_CHECK_UNREADABLE, "%s: FAILED open or read"},
    {IDS_CHECK_MALFORMED, "%s : ligne %s mal formée"},
    {IDS_CHECK_WRONG_LENGTH, "%s : ligne %s : l'empreinte n'a pas la longueur d'une empreinte %s"},
    {IDS_CHECK_TOTALS, "Lignes vérifiées : %s - Échecs : %s"},
    {IDS_CHECK_NO_LINE, "%s : aucune ligne à vérifier"},
    {IDS_CHECK_LIST_ERROR, "%s : la liste ne peut pas être lue"},
};
}  // namespace

std::string StringTable::Load(int id) {
    for (const Entry& entry : kTable) {
        if (entry.id == id) return entry.text;
    }
    return {};
}

std::string StringTable::FormatStatus(int id, int32_t fileCount, int64_t byteCount) {
    const std::string format = Load(id);
    if (format.empty()) return {};
    char buffer[256];
    // The formats come from the table above, never from outside.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long>(fileCount),
                  static_cast<long long>(byteCount));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return buffer;
}

std::string StringTable::Fill(int id, std::initializer_list<std::string> values) {
    const std::string format = Load(id);
    std::string text;
    auto value = values.begin();
    size_t from = 0;
    for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", from)) {
        text.append(format, from, at - from);
        if (value != values.end()) text += *value++;
        from = at + 2;
    }
    text.append(format, from, std::string::npos);
    return text;
}

namespace {
// Groups of three digits apart, as French writes them: "1 363 148".
std::string Grouped(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}
}  // namespace

std::string StringTable::FormatSize(uint64_t bytes) {
    if (bytes < 1024) return Fill(bytes < 2 ? IDS_SIZE_BYTE : IDS_SIZE_BYTES, {Grouped(bytes)});
    constexpr int kUnits[] = {IDS_SIZE_KIB, IDS_SIZE_MIB, IDS_SIZE_GIB,
                              IDS_SIZE_TIB, IDS_SIZE_PIB, IDS_SIZE_EIB};
    size_t unit = 0;
    uint64_t scale = 1024;
    while (unit + 1 < std::size(kUnits) && bytes / 1024 >= scale) {
        ++unit;
        scale *= 1024;
    }
    // Tenths of the unit, rounded half up; the remainder times ten stays below 2^64.
    uint64_t tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    if (tenths >= 10240 && unit + 1 < std::size(kUnits)) {
        // 1023,95 Kio and up round to 1024,0: say 1,0 Mio instead.
        ++unit;
        scale *= 1024;
        tenths = bytes / scale * 10 + (bytes % scale * 10 + scale / 2) / scale;
    }
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " +
           Load(kUnits[unit]) + " (" + Fill(IDS_SIZE_BYTES, {Grouped(bytes)}) + ")";
}

std::string StringTable::FormatDuplicates(int64_t groups, int64_t files, int64_t duplicates,
                                          uint64_t freedBytes) {
    return Fill(IDS_DUPLICATES_SUMMARY, {std::to_string(groups), std::to_string(files),
                                         std::to_string(duplicates), FormatSize(freedBytes)});
}
