# The pictures of the window's actions, drawn by resources/icons/make_icons.py, embedded as byte arrays.
include(QuorixEmbed)
file(GLOB icon_paths RELATIVE "${PROJECT_SOURCE_DIR}/resources/icons" CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/resources/icons/*.png")
quorix_embed_pictures(${target} app/mainwindow/main_frm_images.h MainActionPictures resources/icons ${icon_paths})
