// The ready-made environment options object: holds the options a host hands to
// CreateCoreWebView2EnvironmentWithOptions. Make it with Microsoft::WRL::Make.
#pragma once

#include <WebView2.h>
#include <wrl/implements.h>

#include <cstring>
#include <optional>
#include <string>

// Each option lives in its own member: getters copy it out, and every put also marks the option in
// set_, so a runtime reading OptionsSet can tell a host's choice from a default.
class CoreWebView2EnvironmentOptionsBaseClass
    : public Microsoft::WRL::RuntimeClass<Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>,
                                          ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions2> {
public:
    CoreWebView2EnvironmentOptionsBaseClass() = default;

    // The options the host has set, one bit each, so that a runtime can tell a value the host set
    // from the class's default.
    enum Option : unsigned {
        kAdditionalBrowserArguments = 1u << 0,
        kLanguage = 1u << 1,
        kTargetCompatibleBrowserVersion = 1u << 2,
        kAllowSingleSignOnUsingOSPrimaryAccount = 1u << 3,
        kExclusiveUserDataFolderAccess = 1u << 4,
    };
    // A bit stays set once put, even for a null string: after put_Language(nullptr), OptionsSet()
    // & kLanguage is nonzero while get_Language returns null.
    unsigned OptionsSet() const { return set_; }

    STDMETHOD(get_AdditionalBrowserArguments)(LPWSTR* value) override {
        return Get(additionalArguments_, value);
    }
    STDMETHOD(put_AdditionalBrowserArguments)(LPCWSTR value) override {
        // The bit is set before Put, so a put that fails with E_OUTOFMEMORY still counts as set.
        set_ |= kAdditionalBrowserArguments;
        return Put(additionalArguments_, value);
    }
    STDMETHOD(get_Language)(LPWSTR* value) override { return Get(language_, value); }
    STDMETHOD(put_Language)(LPCWSTR value) override {
        set_ |= kLanguage;
        return Put(language_, value);
    }
    STDMETHOD(get_TargetCompatibleBrowserVersion)(LPWSTR* value) override {
        return Get(targetVersion_, value);
    }
    STDMETHOD(put_TargetCompatibleBrowserVersion)(LPCWSTR value) override {
        set_ |= kTargetCompatibleBrowserVersion;
        return Put(targetVersion_, value);
    }
    STDMETHOD(get_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL* allow) override {
        return Get(allowSingleSignOn_, allow);
    }
    STDMETHOD(put_AllowSingleSignOnUsingOSPrimaryAccount)(BOOL allow) override {
        set_ |= kAllowSingleSignOnUsingOSPrimaryAccount;
        // Any nonzero value is stored as TRUE, so the getter returns only TRUE or FALSE.
        allowSingleSignOn_ = allow ? TRUE : FALSE;
        return S_OK;
    }
    STDMETHOD(get_ExclusiveUserDataFolderAccess)(BOOL* value) override {
        return Get(exclusiveAccess_, value);
    }
    STDMETHOD(put_ExclusiveUserDataFolderAccess)(BOOL value) override {
        set_ |= kExclusiveUserDataFolderAccess;
        exclusiveAccess_ = value ? TRUE : FALSE;
        return S_OK;
    }

private:
    // An absent string reads back as null; a present one as a copy the caller frees with
    // CoTaskMemFree, as COM hands strings between objects.
    static HRESULT Get(const std::optional<std::wstring>& field, LPWSTR* value) {
        // E_POINTER for a null out pointer; otherwise *value is nulled first, so the caller gets
        // null both when the option is absent and when allocation fails.
        if (value == nullptr) return E_POINTER;
        *value = nullptr;
        if (!field) return S_OK;
        // Counts the terminator: for L"en", size 2 gives 3 WCHARs, and the memcpy copies the
        // terminator with the text.
        const size_t bytes = (field->size() + 1) * sizeof(WCHAR);
        auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (copy == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy, field->c_str(), bytes);
        *value = copy;
        return S_OK;
    }
    static HRESULT Put(std::optional<std::wstring>& field, LPCWSTR value) {
        // Copying the string can throw; any exception becomes E_OUTOFMEMORY so none leaves the COM
        // method.
        try {
            if (value == nullptr) {
                field.reset();
            } else {
                field = value;
            }
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    static HRESULT Get(BOOL field, BOOL* value) {
        if (value == nullptr) return E_POINTER;
        *value = field;
        return S_OK;
    }

    std::optional<std::wstring> additionalArguments_;
    std::optional<std::wstring> language_;
    // Present from the start, so get_TargetCompatibleBrowserVersion returns a copy even if never
    // put, while its bit in set_ stays clear.
    std::optional<std::wstring> targetVersion_{L"103.0.1264.42"};
    BOOL allowSingleSignOn_ = FALSE;
    BOOL exclusiveAccess_ = FALSE;
    // Starts empty: no option counts as set until its put is called.
    unsigned set_ = 0;
};
