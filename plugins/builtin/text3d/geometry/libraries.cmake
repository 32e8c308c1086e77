# Glyph outlines: faces found by fontconfig, read by FreeType.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_link_libraries(${target} PUBLIC Freetype::Freetype Fontconfig::Fontconfig)
