#include "Translation.h"

#include <clocale>
#include <cstdlib>
#include <string_view>

#ifndef _WIN32
#include <libintl.h>
#include <unistd.h>

#include <climits>
#endif

namespace {
constexpr const char* kDomain = "pairvex-cli";

#ifndef _WIN32
std::string g_folder;

// The install's locale folder beside the executable's own folder, so a package installed
// under another prefix than the build was configured for still finds its catalogue.
std::string FolderNearExecutable() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string_view exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::string folder(exe.substr(0, slash + 1));
    folder += PAIRVEX_LOCALEDIR_FROM_BINDIR;
    return ::access(folder.c_str(), X_OK) == 0 ? folder : std::string();
}
#endif
}  // namespace

void Translation::Setup() {
#ifndef _WIN32
    std::setlocale(LC_ALL, "");
    const char* forced = std::getenv("PAIRVEX_LOCALEDIR");
    if (forced != nullptr && *forced != '\0') {
        g_folder = forced;
    } else {
        g_folder = FolderNearExecutable();
        if (g_folder.empty()) g_folder = PAIRVEX_LOCALEDIR;
    }
    ::bindtextdomain(kDomain, g_folder.c_str());
    ::textdomain(kDomain);
#endif
}

std::string Translation::Folder() {
#ifdef _WIN32
    return {};
#else
    return g_folder;
#endif
}

const char* Translation::Get(const char* msgid) {
#ifdef _WIN32
    return msgid;
#else
    return ::dgettext(kDomain, msgid);
#endif
}

const char* Translation::Plural(const char* singular, const char* plural, unsigned long count) {
#ifdef _WIN32
    return count == 1 ? singular : plural;
#else
    return ::dngettext(kDomain, singular, plural, count);
#endif
}

const char* Translation::Context(const char* context, const char* msgid) {
#ifdef _WIN32
    (void)context;
    return msgid;
#else
    // A .mo file keys a message with a context as "CONTEXT\004MSGID". The key lives as long
    // as the program: gettext hands back the key itself when nothing translates it.
    static thread_local std::string key;
    key = context;
    key += '\004';
    key += msgid;
    const char* text = ::dgettext(kDomain, key.c_str());
    return text == key.c_str() ? msgid : text;
#endif
}

std::string Translation::Fill(const std::string& text, std::initializer_list<std::string> values) {
    std::string filled;
    auto value = values.begin();
    size_t from = 0;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", from)) {
        filled.append(text, from, at - from);
        if (value != values.end()) filled += *value++;
        from = at + 2;
    }
    filled.append(text, from, std::string::npos);
    return filled;
}
