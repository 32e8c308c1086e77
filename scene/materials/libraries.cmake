# The built-in texture pictures, embedded as byte arrays (the model links no toolkit that could
# hold them as resources).
include(QuorixEmbed)
quorix_embed_pictures(${target} scene/materials/texture_resources.h ProgramPictures resources/textures
  default.bmp error.bmp white.bmp)
