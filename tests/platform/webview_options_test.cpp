// The ready-made environment options: its defaults and the COM strings its getters hand out.
#include <WebView2EnvironmentOptions.h>
#include <gtest/gtest.h>
#include <wrl.h>

#include <optional>
#include <string>

using Microsoft::WRL::ComPtr;
using Microsoft::WRL::Make;

namespace {

using Getter = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPWSTR*);
using Setter = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPCWSTR);

// The out value starts as a non-null placeholder, so an unset option reads as nullopt only when
// the getter itself writes nullptr. Each returned string is freed with CoTaskMemFree, so getters
// must allocate with the COM task allocator.
std::optional<std::wstring> Read(ICoreWebView2EnvironmentOptions* options, Getter getter) {
    LPWSTR value = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ((options->*getter)(&value), S_OK);
    if (value == nullptr) return std::nullopt;
    std::wstring text(value);
    CoTaskMemFree(value);
    return text;
}

// A getter and setter pair as member-function pointers, with the value a fresh object should
// report; nullopt means the getter returns null.
struct StringOption {
    const char* name;
    Getter get;
    Setter put;
    std::optional<std::wstring> byDefault;
};

const StringOption kStringOptions[] = {
    {"AdditionalBrowserArguments", &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
     &ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments, std::nullopt},
    {"Language", &ICoreWebView2EnvironmentOptions::get_Language,
     &ICoreWebView2EnvironmentOptions::put_Language, std::nullopt},
    {"TargetCompatibleBrowserVersion", &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
     &ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion, L"103.0.1264.42"},
};

TEST(WebViewOptions, StringOptionsStartAtTheirDefaultsAndRoundTrip) {
    ComPtr<ICoreWebView2EnvironmentOptions> options = Make<CoreWebView2EnvironmentOptionsBaseClass>();
    ASSERT_TRUE(options);
    for (const auto& option : kStringOptions) {
        SCOPED_TRACE(option.name);
        EXPECT_EQ(Read(options.Get(), option.get), option.byDefault);
        // A non-ASCII value shows the string is stored and returned without narrowing.
        ASSERT_EQ((options.Get()->*option.put)(L"fr-CH \u00e9"), S_OK);
        EXPECT_EQ(Read(options.Get(), option.get), std::wstring(L"fr-CH \u00e9"));
        // Each getter hands out its own copy: freeing one leaves the option intact.
        EXPECT_EQ(Read(options.Get(), option.get), std::wstring(L"fr-CH \u00e9"));
        // Putting nullptr clears the option back to a null result, not an empty string.
        ASSERT_EQ((options.Get()->*option.put)(nullptr), S_OK);
        EXPECT_EQ(Read(options.Get(), option.get), std::nullopt);
        EXPECT_EQ((options.Get()->*option.get)(nullptr), E_POINTER);
    }
}

// As succeeds because the same object answers both interfaces.
TEST(WebViewOptions, FlagsStartOffAndBothInterfacesAreOneObject) {
    ComPtr<ICoreWebView2EnvironmentOptions> options = Make<CoreWebView2EnvironmentOptionsBaseClass>();
    ComPtr<ICoreWebView2EnvironmentOptions2> options2;
    ASSERT_EQ(options.As(&options2), S_OK);
    BOOL value = -1;
    ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&value), S_OK);
    EXPECT_EQ(value, FALSE);
    ASSERT_EQ(options2->get_ExclusiveUserDataFolderAccess(&value), S_OK);
    EXPECT_EQ(value, FALSE);

    // 42 reads back as TRUE, so any nonzero value is stored as TRUE.
    options->put_AllowSingleSignOnUsingOSPrimaryAccount(42);
    options2->put_ExclusiveUserDataFolderAccess(TRUE);
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&value);
    EXPECT_EQ(value, TRUE);
    options2->get_ExclusiveUserDataFolderAccess(&value);
    EXPECT_EQ(value, TRUE);
    EXPECT_EQ(options2->get_ExclusiveUserDataFolderAccess(nullptr), E_POINTER);
}

}  // namespace
