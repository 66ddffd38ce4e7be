/*
 * Keeps the program's texts in a fixed table searched by id, and fills the two status formats with
 * the file and byte counts. Load scans the table in order and returns the first text whose id
 * matches; FormatStatus builds on Load and formats its result.
 */
#include "StringTable.h"

#include <cstdio>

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
};
}  // namespace

// A linear scan over the ten entries, with no index kept; an id missing from the table gives an
// empty string.
std::string StringTable::Load(int id) {
    for (const Entry& entry : kTable) {
        if (entry.id == id) return entry.text;
    }
    return {};
}

std::string StringTable::FormatStatus(int id, int32_t fileCount, int64_t byteCount) {
    const std::string format = Load(id);
    // An unknown id returns an empty string at once, so snprintf never runs on an empty format.
    if (format.empty()) return {};
    char buffer[256];
    // The formats come from the table above, never from outside.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // The counts are widened to long and long long to match the %ld and %lld in both formats;
    // snprintf cuts any longer result at the buffer's 256 bytes and still ends it with a
    // terminator.
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long>(fileCount),
                  static_cast<long long>(byteCount));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return buffer;
}
