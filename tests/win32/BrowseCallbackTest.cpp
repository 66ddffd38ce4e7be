// The folder browser's start: which folder the callback asks the browser to select.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CDirDialog.h"

namespace {
// Stands in for the browser window and records the selection asked of it.
std::optional<std::string> g_selection;

LRESULT CALLBACK FakeBrowser(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BFFM_SETSELECTIONA) {
        EXPECT_EQ(wParam, static_cast<WPARAM>(TRUE));
        g_selection = reinterpret_cast<const char*>(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
}  // namespace

TEST(BrowseCallback, SelectsTheFolderTextOnOpening) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FakeBrowser;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PairvexFakeBrowser";
    RegisterClassA(&windowClass);
    HWND browser = CreateWindowA("PairvexFakeBrowser", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
    ASSERT_NE(browser, nullptr);

    struct Case {
        const char* folder;
        std::optional<std::string> selected;
    };
    const Case cases[] = {
        {"", std::nullopt},                    // nothing typed: the shell's own default
        {"C:\\", "C:\\"},                      // a drive root keeps its backslash
        {"C:\\Data", "C:\\Data"},              // unchanged
        {"C:\\Data\\", "C:\\Data"},            // one trailing backslash dropped
        {"C:\\Data\\\\", "C:\\Data\\"},        // and only one
        {"C:\\nowhere\\x", "C:\\nowhere\\x"},  // a missing folder is sent all the same
        {"ab\\", "ab\\"},                      // three bytes: kept like a root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CDirDialog chooser;
        chooser.m_initialFolder = c.folder;
        g_selection.reset();
        EXPECT_EQ(CDirDialog::BrowseCallbackProc(browser, BFFM_INITIALIZED, 0,
                                                 reinterpret_cast<LPARAM>(&chooser)),
                  0);
        EXPECT_EQ(g_selection, c.selected);
        // Other messages are left alone.
        g_selection.reset();
        EXPECT_EQ(CDirDialog::BrowseCallbackProc(browser, BFFM_SELCHANGED, 0,
                                                 reinterpret_cast<LPARAM>(&chooser)),
                  0);
        EXPECT_FALSE(g_selection.has_value());
    }
    DestroyWindow(browser);
}
