# The renderer's built-in images, embedded as byte arrays.
include(QuorixEmbed)
quorix_embed_pictures(${target} render/gl/draw/gl_resource_images.h ResourceImages resources/images
  SSAONOISE.bmp NOISE.bmp HASH.bmp COMPASS.png)
# Bitmap glyphs for the GL texts: faces found through platform/fonts, rasterised by FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
