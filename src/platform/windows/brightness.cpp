/*
 * Steps the display's brightness up or down through WMI's ROOT\WMI namespace.
 * step_display_brightness sets up COM on the calling thread, connects a locator to the namespace
 * and hands the services to step_on_connected. That function reads CurrentBrightness from the
 * first WmiMonitorBrightness object, computes the stepped level and calls WmiSetBrightness on the
 * first WmiMonitorBrightnessMethods instance. The small wrappers Com, Bstr and Variant release
 * interfaces, strings and variants on every early return. Failures after WMI is reached become
 * not_found errors that name the failing step.
 */
#include "platform/windows/brightness.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

#include <algorithm>
#include <string>

namespace tovarek::windows {
namespace {

// Releases a COM interface when it goes.
template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p != nullptr) p->Release();
    }
    // out() does not release an interface already held, so each Com is filled only once.
    T** out() { return &p; }
    T* operator->() const { return p; }
};

struct Bstr {
    BSTR text;
    explicit Bstr(const wchar_t* from) : text(::SysAllocString(from)) {}
    ~Bstr() { ::SysFreeString(text); }
};

struct Variant {
    VARIANT value;
    // VariantInit leaves the variant empty, so VariantClear is harmless if it was never filled,
    // and it frees a BSTR it holds, such as the path.
    Variant() { ::VariantInit(&value); }
    ~Variant() { ::VariantClear(&value); }
};

Error no_display(const char* step) {
    // not_found lets callers tell "no display answers" apart from "WMI could not be reached",
    // which carries the default kind.
    return Error{std::string("No display let Windows set its brightness (") + step + ")", ErrorKind::not_found};
}

// The first object a WQL query gives, or nothing.
bool first_object(IWbemServices* services, const wchar_t* query, IWbemClassObject** object) {
    Com<IEnumWbemClassObject> found;
    Bstr language(L"WQL"), text(query);
    if (FAILED(services->ExecQuery(language.text, text.text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, found.out()))) {
        return false;
    }
    ULONG count = 0;
    // Next returns a success code with fewer objects than asked, for example at the end or on its
    // 5000 ms timeout, so a count of exactly one is checked as well.
    return SUCCEEDED(found->Next(5000, 1, object, &count)) && count == 1;
}

Result<void> step_on_connected(IWbemServices* services, bool up) {
    Com<IWbemClassObject> level;
    if (!first_object(services, L"SELECT CurrentBrightness FROM WmiMonitorBrightness", level.out())) {
        return no_display("no brightness to read");
    }
    Variant current;
    if (FAILED(level->Get(L"CurrentBrightness", 0, &current.value, nullptr, nullptr)) ||
        FAILED(::VariantChangeType(&current.value, &current.value, 0, VT_I4))) {
        return no_display("its brightness is unreadable");
    }
    const int target = stepped_brightness(current.value.lVal, up);

    Com<IWbemClassObject> methods;
    if (!first_object(services, L"SELECT * FROM WmiMonitorBrightnessMethods", methods.out())) {
        return no_display("no way to set it");
    }
    Variant path;
    // The instance's __PATH is what ExecMethod needs to call the method on this monitor; it must
    // be a BSTR to be passed on.
    if (FAILED(methods->Get(L"__PATH", 0, &path.value, nullptr, nullptr)) || path.value.vt != VT_BSTR) {
        return no_display("no path to its methods");
    }
    Com<IWbemClassObject> methods_class, parameters_class, parameters;
    Bstr class_name(L"WmiMonitorBrightnessMethods"), method(L"WmiSetBrightness");
    // The in-parameters object is made from the method's own signature: GetMethod gives the
    // in-parameter class, and SpawnInstance gives an instance that can be filled.
    if (FAILED(services->GetObject(class_name.text, 0, nullptr, methods_class.out(), nullptr)) ||
        FAILED(methods_class->GetMethod(method.text, 0, parameters_class.out(), nullptr)) ||
        FAILED(parameters_class->SpawnInstance(0, parameters.out()))) {
        return no_display("no WmiSetBrightness");
    }
    Variant timeout, brightness;
    timeout.value.vt = VT_I4;
    timeout.value.lVal = 0;  // seconds the level holds before the system's own policy may change it: for good
    brightness.value.vt = VT_UI1;
    // target is always between 0 and 100, so it fits the byte the Brightness parameter takes.
    brightness.value.bVal = static_cast<BYTE>(target);
    if (FAILED(parameters->Put(L"Timeout", 0, &timeout.value, 0)) ||
        FAILED(parameters->Put(L"Brightness", 0, &brightness.value, 0)) ||
        FAILED(services->ExecMethod(path.value.bstrVal, method.text, 0, nullptr, parameters.p, nullptr, nullptr))) {
        return no_display("it refused the new level");
    }
    return {};
}

}  // namespace

int stepped_brightness(int current, bool up) {
    // For example, 95 up gives clamp(105) = 100, and 3 down gives clamp(-7) = 0.
    return std::clamp(current + (up ? brightness_step : -brightness_step), 0, 100);
}

Result<void> step_display_brightness(bool up) {
    // Each input worker is a thread of its own: COM is set up on it, and left as it was found.
    const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE (already set up) also counts as success and needs its own CoUninitialize; a failure
    // such as a thread already set up for another apartment model is left untouched.
    const bool release_com = SUCCEEDED(initialised);
    // The lambda scope makes every COM interface be released before CoUninitialize runs.
    Result<void> result = [&]() -> Result<void> {
        Com<IWbemLocator> locator;
        if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      reinterpret_cast<void**>(locator.out())))) {
            return Error{"Windows' management service (WMI) could not be reached"};
        }
        Com<IWbemServices> services;
        Bstr name_space(L"ROOT\\WMI");
        if (FAILED(locator->ConnectServer(name_space.text, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                          services.out()))) {
            return no_display("no ROOT\\WMI namespace");
        }
        ::CoSetProxyBlanket(services.p, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        return step_on_connected(services.p, up);
    }();
    if (release_com) ::CoUninitialize();
    return result;
}

}  // namespace tovarek::windows
