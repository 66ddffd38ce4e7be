#include "JsonExport.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "CxtHash.h"

namespace {
using Json = nlohmann::json;

constexpr size_t kDigestBytes = 16;

// True when text is well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF. The JSON library replaces exactly what this refuses.
bool ValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned char low = 0x80;   // the second byte's bounds
        unsigned char high = 0xBF;  // (narrower after some leads)
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

// RFC 4648 base64, with padding.
std::string Base64(std::string_view bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto byte = [bytes](size_t k) -> uint32_t {
        return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t triple = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const size_t present = bytes.size() - i;
        text += kDigits[triple >> 18 & 63];
        text += kDigits[triple >> 12 & 63];
        text += present > 1 ? kDigits[triple >> 6 & 63] : '=';
        text += present > 2 ? kDigits[triple & 63] : '=';
    }
    return text;
}

// text as a JSON string. UTF-8 is written as it is, with the escapes JSON requires; text
// that is not UTF-8 goes through the JSON library, which shows each invalid byte as U+FFFD.
void AddString(std::string& out, std::string_view text, bool utf8) {
    if (!utf8) {
        out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The member "key":"text", and "key_base64":"..." with the exact bytes beside it where they
// are not UTF-8.
void AddName(std::string& out, const char* key, std::string_view bytes) {
    const bool utf8 = ValidUtf8(bytes);
    out += '"';
    out += key;
    out += "\":";
    AddString(out, bytes, utf8);
    if (utf8) return;
    out += ",\"";
    out += key;
    out += "_base64\":\"";
    out += Base64(bytes);
    out += '"';
}

// Where the file is: its folder, its name and the two joined.
void AddPlace(std::string& out, const ExportRow& row) {
    AddName(out, "folder", row.folder);
    out += ',';
    AddName(out, "name", row.fileName);
    out += ',';
    std::string path(row.folder);
    path += row.fileName;
    AddName(out, "path", path);
}

// What a file shares with its group; null for what is not known.
void AddId(std::string& out, const ExportRow& row) {
    out += "\"id\":";
    out += row.groupId < 0 || row.digest == nullptr ? "null" : std::to_string(row.groupId);
}

void AddSize(std::string& out, const ExportRow& row) {
    out += "\"size\":";
    out += row.size < 0 ? "null" : std::to_string(row.size);
}

void AddDigest(std::string& out, const ExportRow& row) {
    out += "\"digest\":";
    if (row.digest == nullptr) {
        out += "null";
        return;
    }
    out += '"';
    out += CxtHash::DigestText(row.digest, kDigestBytes);
    out += '"';
}

void AddReference(std::string& out, const ExportRow& row) {
    out += row.reference ? "\"reference\":true" : "\"reference\":false";
}

bool WriteFiles(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    if (!write("{\"files\":[")) return false;
    const size_t count = rows.Count();
    std::string piece;
    for (size_t i = 0; i < count; ++i) {
        const ExportRow row = rows.Row(i);
        piece = i == 0 ? "\n{" : ",\n{";
        AddId(piece, row);
        piece += ',';
        AddPlace(piece, row);
        piece += ',';
        AddSize(piece, row);
        piece += ',';
        AddDigest(piece, row);
        piece += ',';
        AddReference(piece, row);
        piece += '}';
        if (!write(piece)) return false;
    }
    return write(count == 0 ? "]}\n" : "\n]}\n");
}

bool WriteGroups(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    if (!write("{\"groups\":[")) return false;
    const size_t count = rows.Count();
    bool open = false;  // a group's file list is open
    bool grouped = false;
    int32_t groupId = -1;
    std::string piece;
    for (size_t i = 0; i < count; ++i) {
        const ExportRow row = rows.Row(i);
        // A row without a digest has nothing in common with its neighbours.
        const bool sameGroup = open && grouped && row.digest != nullptr && row.groupId == groupId;
        if (!sameGroup) {
            piece = open ? "]},\n{" : "\n{";
            AddId(piece, row);
            piece += ',';
            AddDigest(piece, row);
            piece += ',';
            AddSize(piece, row);
            piece += ",\"files\":[\n{";
            open = true;
            grouped = row.digest != nullptr;
            groupId = row.groupId;
        } else {
            piece = ",\n{";
        }
        AddPlace(piece, row);
        piece += ',';
        AddReference(piece, row);
        piece += '}';
        if (!write(piece)) return false;
    }
    return write(open ? "]}\n]}\n" : "]}\n");
}
}  // namespace

bool JsonExport::Write(const ExportRows& rows, bool groups,
                       const std::function<bool(std::string_view)>& write) {
    return groups ? WriteGroups(rows, write) : WriteFiles(rows, write);
}
