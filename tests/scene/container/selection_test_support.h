// A project of blocks and groups for the tests of the selection and its commands.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "scene/container/figures_container.h"
#include "tests/scene/container/container_test_support.h"

namespace quorix::container_test {

class SelectionFixture : public ::testing::Test {
 protected:
  // A block of the project, under parent (the project when nullptr), x from x0 to x0 + 1000.
  TBlock* block(double x0, TGroup* parent = nullptr) {
    return adopt(make<TBlock>(Box(x0, 0, 0, x0 + 1000, 1000, 1000)), parent);
  }
  // The entity joins the project under parent (the project when nullptr).
  template <class T>
  T* adopt(T* entity, TGroup* parent = nullptr) {
    entity->setOwner(c.container);
    entity->setParent(parent ? parent : c.container);
    return entity;
  }
  TGroup* group(TGroup* parent = nullptr) {
    TGroup* g = make<TGroup>();
    g->setOwner(c.container);
    g->setParent(parent ? parent : c.container);
    return g;
  }
  std::vector<TEntity*> selected() {
    std::vector<TEntity*> items;
    for (std::int32_t i = 0; i < c->getSelection()->getCount(); ++i)
      items.push_back(c->getSelection()->getItem(i));
    return items;
  }
  static IPtr<IEntityList> List(std::initializer_list<TEntity*> entities) {
    IPtr<IEntityList> list = CreateEntityList();
    for (TEntity* entity : entities) list->add(entity);
    return list;
  }

  // The classes are registered before the project is made.
  bool registered = (RegisterClasses(), true);
  TContainerHolder c;
};

}  // namespace quorix::container_test
