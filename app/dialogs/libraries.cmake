# The dialogs are Qt Widgets; the about window's picture and the program's icon are embedded.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets)
include(QuorixEmbed)
quorix_embed_pictures(${target} app/dialogs/dialog_pictures.h DialogPictures resources/splash splash.png quorix.png)
