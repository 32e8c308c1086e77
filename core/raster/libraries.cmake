# Image files: JPEG through libjpeg, PNG through libpng (BMP is our own).
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${target} PUBLIC JPEG::JPEG PNG::PNG)
