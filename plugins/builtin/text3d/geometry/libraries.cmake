# Glyph outlines read by FreeType.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PUBLIC Freetype::Freetype)
