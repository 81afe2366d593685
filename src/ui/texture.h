#pragma once

#include <imgui.h>

#include "ui/images.h"

namespace tovarek {

// An OpenGL texture that lives as long as this handle. Made, used and released on the
// thread whose OpenGL context is current.
class Texture {
public:
    // Uploads the pixels with linear filtering, clamped edges and no mipmaps.
    explicit Texture(const RgbaImage& image);
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    ImTextureID id() const;

private:
    unsigned int name_ = 0;
};

}  // namespace tovarek
