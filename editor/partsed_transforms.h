// The interactive moves of the selection: each pointer step of a drag turns the pointer into a
// movement of the renderer's 3-D cursor, puts it on the grid, hands it to the container with the
// view's snap radius and advances the cursor by what the container actually did. They store no
// undo step; the gesture stores one when it ends.
#pragma once

#include <cstdint>

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"

namespace quorix {

class TPartsEditor;

// [edit] "snap.x", "snap.y", "snap.z": the grid steps in metres (0 or less: no grid on that axis).
extern float3 SnapGridSteps;

// The grid step of an axis in model units: the axis's setting while the editor snaps to the grid
// and no element snap acts, else the resolution of the "input" format, so that even free moves
// land on what the user can type.
double GridStep(const TPartsEditor& editor, TAxis axis, bool checkSnaps);

// One drag step of the selection after the pointer (control pixels); the movement made, model
// units. The component along the cursor's axis is always 0. A step the grid cannot place (a
// non-finite value) changes neither the selection nor the cursor and answers 0.
float3 move_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool checkCollisions,
                     bool checkRoom, bool checkSnaps);
// One resize step: the face the cursor's modifiers name follows the pointer; the size change made.
// aspect has no effect.
float3 scale_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool checkCollisions,
                      bool checkRoom, bool checkSnaps, double aspect);
// One turn step about the cursor's centre and axis; the cursor's movement. checkSnaps has no effect.
float3 rotate_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool checkSnaps);

// Moves the selection in the view's plane by delta, which returns the movement made.
void do_move_selects(TPartsEditor& editor, float3& delta, bool checkCollisions, bool checkRoom,
                     bool checkSnaps);
// Turns the selection by the angles (radians) about the centre of its box.
void do_rotate_selects(TPartsEditor& editor, const float3& delta);
// A quarter turn about the axis.
void do_rotate_selects(TPartsEditor& editor, TAxis axis, bool left);

// Hands the editor's move and turn commands these operations.
void InstallSelectionMoves();

}  // namespace quorix
