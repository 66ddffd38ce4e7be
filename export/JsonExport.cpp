#include "JsonExport.h"

#include <nlohmann/json.hpp>
#include <string>

#include "CxtHash.h"

namespace {
// Members keep the order they are added in, so every row reads the same way.
using Json = nlohmann::ordered_json;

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

std::string Base64(std::string_view bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned long triple =
            (static_cast<unsigned long>(static_cast<unsigned char>(bytes[i])) << 16) |
            (static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
            static_cast<unsigned char>(bytes[i + 2]);
        text += kDigits[(triple >> 18) & 63];
        text += kDigits[(triple >> 12) & 63];
        text += kDigits[(triple >> 6) & 63];
        text += kDigits[triple & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned long triple = static_cast<unsigned long>(static_cast<unsigned char>(bytes[i]))
                               << 16;
        if (rest == 2)
            triple |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text += kDigits[(triple >> 18) & 63];
        text += kDigits[(triple >> 12) & 63];
        text += rest == 2 ? kDigits[(triple >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// A name member, with its exact bytes beside it where they are not UTF-8.
void AddName(Json& object, const std::string& key, std::string_view bytes) {
    object[key] = std::string(bytes);
    if (!ValidUtf8(bytes)) object[key + "_base64"] = Base64(bytes);
}

Json Digest(const ExportRow& row) {
    if (row.digest == nullptr) return nullptr;
    return CxtHash::DigestText(row.digest, kDigestBytes);
}

Json Id(const ExportRow& row) {
    if (row.groupId < 0 || row.digest == nullptr) return nullptr;
    return row.groupId;
}

Json Size(const ExportRow& row) {
    if (row.size < 0) return nullptr;
    return row.size;
}

// Where the file is: its folder, its name and the two joined.
void AddPlace(Json& object, const ExportRow& row) {
    AddName(object, "folder", row.folder);
    AddName(object, "name", row.fileName);
    std::string path(row.folder);
    path += row.fileName;
    AddName(object, "path", path);
}

std::string Text(const Json& value) {
    // An invalid byte becomes U+FFFD: the "_base64" member beside the text keeps the bytes.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool WriteFiles(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    if (!write("{\"files\":[")) return false;
    const size_t count = rows.Count();
    for (size_t i = 0; i < count; ++i) {
        const ExportRow row = rows.Row(i);
        Json object = Json::object();
        object["id"] = Id(row);
        AddPlace(object, row);
        object["size"] = Size(row);
        object["digest"] = Digest(row);
        object["reference"] = row.reference;
        if (!write((i == 0 ? "\n" : ",\n") + Text(object))) return false;
    }
    return write(count == 0 ? "]}\n" : "\n]}\n");
}

bool WriteGroups(const ExportRows& rows, const std::function<bool(std::string_view)>& write) {
    if (!write("{\"groups\":[")) return false;
    const size_t count = rows.Count();
    bool open = false;  // a group's file list is open
    bool grouped = false;
    int32_t groupId = -1;
    for (size_t i = 0; i < count; ++i) {
        const ExportRow row = rows.Row(i);
        // A row without a digest has nothing in common with its neighbours.
        const bool sameGroup = open && grouped && row.digest != nullptr && row.groupId == groupId;
        std::string piece;
        if (!sameGroup) {
            if (open) piece += "]},";
            piece += '\n';
            Json head = Json::object();
            head["id"] = Id(row);
            head["digest"] = Digest(row);
            head["size"] = Size(row);
            std::string headText = Text(head);
            headText.pop_back();  // the closing brace: the file list follows
            piece += headText;
            piece += ",\"files\":[\n";
            open = true;
            grouped = row.digest != nullptr;
            groupId = row.groupId;
        } else {
            piece += ",\n";
        }
        Json file = Json::object();
        AddPlace(file, row);
        file["reference"] = row.reference;
        piece += Text(file);
        if (!write(piece)) return false;
    }
    return write(open ? "]}\n]}\n" : "]}\n");
}
}  // namespace

bool JsonExport::Write(const ExportRows& rows, bool groups,
                       const std::function<bool(std::string_view)>& write) {
    return groups ? WriteGroups(rows, write) : WriteFiles(rows, write);
}
