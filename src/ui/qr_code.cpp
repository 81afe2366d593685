#include "ui/qr_code.h"

#include <memory>
#include <string>

#include <qrencode.h>

namespace tovarek {

Result<QrCode> encode_qr(std::string_view text) {
    if (text.empty()) return Error{"nothing to encode"};
    const std::string data(text);
    // Byte mode: the address keeps its lower-case letters, which phones show as they are.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return Error{"too long for a QR code: " + std::to_string(text.size()) + " bytes"};
    QrCode out;
    out.size = code->width;
    out.dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
    for (std::size_t i = 0; i < out.dark.size(); ++i) out.dark[i] = (code->data[i] & 1) != 0;
    return out;
}

}  // namespace tovarek
