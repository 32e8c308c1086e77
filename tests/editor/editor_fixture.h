// The editor on a scroll box that is never shown (no renderer unless a test shows it), with a main
// window that records what the editor tells it, and boards to put into the project.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "editor/partsed.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/parts/parts_flat.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::editor_test {

class TFakeHost final : public Implements<TSafeUncountedObject, IEditorHost> {
 public:
  bool mayClose = true;
  std::vector<std::string> calls;
  std::string origin, extent;
  bool statusCleared = false;
  TValidCommands commands;
  TEditorFlags shownFlags;
  std::int32_t closeQuestions = 0;
  TPartsEditor* editor = nullptr;

  TEditorMode acceptMode(TEditorMode mode) override {
    calls.push_back("acceptMode");
    return mode;
  }
  void setMode(TEditorMode) override { calls.push_back("setMode"); }
  void setFlags(TEditorFlags flags) override { shownFlags = flags; }
  bool canCloseProject() override {
    ++closeQuestions;
    return mayClose;
  }
  void setStatusTexts(const std::string& o, const std::string& e) override {
    origin = o;
    extent = e;
    statusCleared = false;
  }
  void clearStatusTexts() override {
    origin.clear();
    extent.clear();
    statusCleared = true;
  }
  void updateCommands(TValidCommands value) override { commands = value; }
  void recreateRenderer() override { calls.push_back("recreateRenderer"); }
  TPartsEditor* getEditor() override { return editor; }
};

// Installs the host for the test's time.
struct THostInstalled {
  explicit THostInstalled(IEditorHost* host) { SetEditorHost(host); }
  ~THostInstalled() { SetEditorHost(nullptr); }
  THostInstalled(const THostInstalled&) = delete;
  THostInstalled& operator=(const THostInstalled&) = delete;
};

class TEditorTest : public ::testing::Test {
 protected:
  TEditorTest() : installed(&host) { host.editor = editor.get(); }

  TContainer* container() const { return editor->getContainer(); }

  // Undoes every step of the project's buffer and answers how many there were.
  std::int32_t undoSteps() {
    IUndoBuffer* buffer = container()->getUndoBuffer();
    std::int32_t steps = 0;
    while (buffer->canUndo() && buffer->undo()) ++steps;
    return steps;
  }

  // A board of the box (model units), added to the project.
  TFlatShape* addBoard(const TBox& box, const std::string& name = "") {
    auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
    container()->add(board);
    board->setBox(box);
    if (!name.empty()) board->setName(name);
    return board;
  }

  TFakeHost host;
  THostInstalled installed;
  std::unique_ptr<TClearScrollbox> box = std::make_unique<TClearScrollbox>();
  std::unique_ptr<TPartsEditor> editor = std::make_unique<TPartsEditor>(box.get());
};

}  // namespace quorix::editor_test
