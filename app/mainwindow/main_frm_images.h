// The pictures of the main window's actions: one strip of 16 x 16 images in the window's image
// list, each action naming its image by index. The pictures are drawn by
// resources/icons/make_icons.py and built into the program.
#pragma once

#include <QAction>
#include <QObject>
#include <cstdint>
#include <span>
#include <string_view>

#include "scene/materials/texture_resources.h"
#include "ui/toolbars/blended_image_list.h"

namespace quorix {

// The embedded files (generated).
std::span<const TProgramPicture> MainActionPictures();

// The size of the strip's images.
inline constexpr int MainImageSize = 16;
// The dimension tools' pictures follow the window's own at this index, one per registered tool.
inline constexpr std::int32_t MainDimensionImageBase = 93;
inline constexpr std::int32_t MainDimensionImageCount = 4;

// The picture file at an image index (without ".png"); empty for an index without a picture.
std::string_view MainImagePicture(std::int32_t index);

// The image index of the action of that name, -1 for an action shown by its text alone.
std::int32_t MainActionImageIndex(std::string_view actionName);

// The window's image list with every picture at its index (the indexes between the window's
// pictures and the dimension tools' stay empty). Throws std::runtime_error naming the first
// picture that is missing or unreadable: a build without its pictures is broken.
TBlendedImageList* CreateMainImageList(QObject* parent);

// Gives the action its image index and shows that image as its icon, on its buttons and in menus;
// an index without an image clears both.
void BindActionImage(QAction* action, const TCustomImageList& images, std::int32_t index);

}  // namespace quorix
