// macOS: the code of the stb_image PNG decoder, which Debian's libstb carries on Linux.
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"
