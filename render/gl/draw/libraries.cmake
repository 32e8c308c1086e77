# The renderer's built-in images, embedded as byte arrays.
include(QuorixEmbed)
quorix_embed_pictures(${target} render/gl/draw/gl_resource_images.h ResourceImages resources/images
  SSAONOISE.bmp NOISE.bmp HASH.bmp COMPASS.png)
