// macOS: fallback fonts through CoreText.
#include "ui/font_fallback.h"

#include <CoreText/CoreText.h>

namespace tovarek {
namespace {

// Releases a Core Foundation object at the end of the scope.
template <typename T>
struct Owned {
    explicit Owned(T owned) : ref(owned) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (ref != nullptr) CFRelease(ref);
    }
    T ref;
};

}  // namespace

MainFontFiles main_font_files() {
    return {{"/System/Library/Fonts/SFNS.ttf"}, {"/System/Library/Fonts/SFNSMono.ttf"}};
}

std::optional<FontFace> fallback_face_for(char32_t c) {
    if (c > 0xFFFF) return std::nullopt;  // the atlas holds the Basic Multilingual Plane only
    // The cascade CoreText itself uses behind the system font, as native text fields do.
    static const CTFontRef system_font = CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 15.0, nullptr);
    if (system_font == nullptr) return std::nullopt;

    const UniChar unit = static_cast<UniChar>(c);
    const Owned<CFStringRef> text{CFStringCreateWithCharacters(kCFAllocatorDefault, &unit, 1)};
    if (text.ref == nullptr) return std::nullopt;
    const Owned<CTFontRef> font{CTFontCreateForString(system_font, text.ref, CFRangeMake(0, 1))};
    if (font.ref == nullptr) return std::nullopt;
    CGGlyph glyph = 0;
    if (!CTFontGetGlyphsForCharacters(font.ref, &unit, &glyph, 1)) return std::nullopt;
    // Colour glyphs (sbix, the emoji font) have no outlines for the atlas to draw.
    if ((CTFontGetSymbolicTraits(font.ref) & kCTFontTraitColorGlyphs) != 0) return std::nullopt;

    const Owned<CFURLRef> url{static_cast<CFURLRef>(CTFontCopyAttribute(font.ref, kCTFontURLAttribute))};
    if (url.ref == nullptr) return std::nullopt;
    char path[4096];
    if (!CFURLGetFileSystemRepresentation(url.ref, true, reinterpret_cast<UInt8*>(path), sizeof path)) {
        return std::nullopt;
    }
    // In a collection the first face is taken: the system's CJK collections hold the weights
    // and regional forms of one design, and their first face covers the same characters.
    return FontFace{path, 0};
}

}  // namespace tovarek
