#include "protocol/script_parser.h"

#include "core/utf8.h"

namespace tovarek {

Result<VolumeScript> parse_script(std::string_view script) {
    if (script.size() > max_script_bytes) return Error{"script too long"};
    if (!is_valid_utf8(script)) return Error{"script is not valid UTF-8"};
    for (const auto& [volume, text] : volume_scripts) {
        if (script == text) return volume;
    }
    return Error{"unsupported script: this osascript performs only the volume scripts"};
}

}  // namespace tovarek
