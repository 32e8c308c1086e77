/*
 * Checks how GL selection records become a list of depth and name pairs sorted by depth. Hand-made
 * buffers cover the parser, including malformed ones, and a real selection pass then draws three
 * quads and reads the hits back. The parser adds to the list it is given, while a new selection
 * pass empties the buffer's list first.
 */
#include "render/gl/platform/gl_hitbuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

std::vector<THitRec> Items(IList<THitRec>& list) {
  std::vector<THitRec> items;
  for (std::int32_t i = 0; i < list.getCount(); ++i) items.push_back(list.getItem(i));
  return items;
}

// A record is a name count, the least and greatest depth, then the names. The greatest depth is
// the one kept: 2, 50, 100, 7, 9 gives names 7 and 9 at depth 100. Name 9 is added last and so
// comes first among equals.
TEST(HitRecords, TheParserGivesOneEntryPerNameSortedByDepth) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> buffer;
    std::int32_t count;
    std::vector<THitRec> held;
    std::vector<THitRec> hits;
  } cases[] = {
      {"no hit", {}, 0, {}, {}},
      {"names of equal depth go first", {2, 50, 100, 7, 9}, 1, {{100, 5}}, {{100, 9}, {100, 7}, {100, 5}}},
      {"depths sort", {1, 0, 300, 1, 1, 0, 100, 2, 1, 0, 200, 3}, 3, {}, {{100, 2}, {200, 3}, {300, 1}}},
      {"a record without names", {0, 0, 10, 1, 0, 20, 4}, 2, {}, {{20, 4}}},
      {"overflow", {1, 0, 300, 1}, -1, {}, {}},
      {"a record running past the buffer ends the walk", {1, 0, 10, 1, 5, 0, 20, 2}, 2, {}, {{10, 1}}},
      {"a count beyond the records", {1, 0, 10, 1}, 5, {}, {{10, 1}}},
      {"a header cut short", {1, 0, 10, 1, 1, 0}, 2, {}, {{10, 1}}},
  };
  for (const auto& c : cases) {
    IPtr<IList<THitRec>> hits(make<CHitList>());
    for (const THitRec& held : c.held) hits->add(held);
    // A negative count means the selection overflowed, and nothing is taken from the buffer. A
    // record that claims more names than remain is dropped whole: with 5 names announced and only
    // the 2 left, not even 2 is added.
    ParseHitRecords(c.buffer, c.count, *hits);
    EXPECT_EQ(Items(*hits), c.hits) << c.what;
  }
}

TEST(HitRecords, AReversedListKeepsDescendingOrderNewAfterEqual) {
  IPtr<IList<THitRec>> hits(make<CHitList>(true));
  for (const THitRec& hit : {THitRec{100, 1}, THitRec{300, 2}, THitRec{100, 3}, THitRec{200, 4}})
    hits->add(hit);
  // The mirror image of the ascending list: there a new hit goes before its equals, here after
  // them.
  EXPECT_EQ(Items(*hits), (std::vector<THitRec>{{300, 2}, {200, 4}, {100, 1}, {100, 3}}));
}

TEST(HitBuffer, SelectionFindsThreeQuadsInOrderOfDepth) {
  GetDummySurface()->getContext()->makeCurrent();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // With near -1 and far 1, an eye z becomes the window depth (1 - z) / 2, so the quad with the
  // largest z is nearest.
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  IPtr<IHitBuffer> buffer = NewHitBuffer();
  buffer->beginSelect();
  glInitNames();
  // glLoadName replaces the top of the name stack and fails on an empty one, so a placeholder is
  // pushed. GL ignores name calls outside selection mode, hence beginSelect comes first.
  glPushName(0);
  // Eye z -0.5, 0.5 and 0 lie at window depths 0.75, 0.25 and 0.5.
  const struct {
    GLuint name;
    GLfloat z;
  } quads[] = {{11, -0.5f}, {22, 0.5f}, {33, 0}};
  for (const auto& q : quads) {
    glLoadName(q.name);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, q.z);
    glVertex3f(1, -1, q.z);
    glVertex3f(1, 1, q.z);
    glVertex3f(-1, 1, q.z);
    glEnd();
  }
  buffer->endSelect();
  const std::vector<THitRec> hits = Items(*buffer->getHits());
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].hrName, 22u);
  EXPECT_EQ(hits[1].hrName, 33u);
  EXPECT_EQ(hits[2].hrName, 11u);
  // Selection scales depths from 0 to 1 up to 2^32 - 1, so dividing by it gives the window depth
  // back.
  EXPECT_NEAR(hits[0].hrZ / 4294967295.0, 0.25, 1e-3);
  EXPECT_NEAR(hits[2].hrZ / 4294967295.0, 0.75, 1e-3);

  // The next selection with nothing drawn empties the same list.
  IPtr<IList<THitRec>> list = buffer->getHits();
  buffer->beginSelect();
  buffer->endSelect();
  EXPECT_EQ(buffer->getHits(), list);
  EXPECT_EQ(list->getCount(), 0);
}

}  // namespace
}  // namespace quorix
