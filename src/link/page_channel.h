#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/crypto.h"
#include "core/result.h"
#include "link/pairing.h"
#include "link/sealed_channel.h"

namespace tovarek {

// The agent's side of one page's sealed channel (sealed_channel.h), without sockets: the page's
// binary frames go in, the frames to send and the page's opened messages come out. Any failure
// is final: the connection is closed, and nothing the failing frame carried is performed.
class PageChannel {
public:
    // The page's opening: the answer to send, or an error. A device key this agent does not
    // know is refused (kind not_found, which the page is told so that it forgets the key); a
    // malformed opening or an unusable public key is an error of kind damaged.
    Result<Bytes> open(std::string_view frame, const Trust& trust);

    // The page's confirmation: what it proved. The secret is used up here, so that one QR code
    // lets one page in; a secret used meanwhile by another page leaves this one proving nothing.
    Result<PageCredential> confirm(std::string_view frame, const Trust& trust);

    // One sealed frame from the page, opened; an error when it is not the next frame intact.
    Result<std::string> unseal(std::string_view frame);

    // The next frame to the page.
    Bytes seal(std::string_view text);

private:
    std::optional<ChannelOpening> opening_;
    std::string credential_;
    ChannelKeys keys_{};
    std::optional<FrameOpener> opener_;
    std::optional<FrameSealer> sealer_;
};

}  // namespace tovarek
