/*
 * Tests OwnerMessageBox without showing any box: SetUp installs a presenter that records each
 * box's owner, texts, icon, buttons and modality in boxes_ and answers with the button named by
 * press_. TearDown removes the presenter again. The tests check how the owner is chosen: the
 * program's visible window in front, a handle passed in, or no owner at all. They also check the
 * defaults, and that the result is the pressed button's code less one, or -1.
 */
#include "app/shell/owner_message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "text/gbk_literal.h"

namespace {

struct PresentedBox {
  QWidget* owner = nullptr;
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality = Qt::NonModal;
};

class OwnerMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOwnerBoxPresenter([this](QMessageBox& box) -> QAbstractButton* {
      boxes_.push_back({box.parentWidget(), box.text(), box.windowTitle(), box.icon(), box.standardButtons(),
                        box.windowModality()});
      // QMessageBox::button returns null when the box has no such button, which is how a case
      // stands for a box closed without a button.
      return box.button(press_);
    });
  }
  // The presenter captures this fixture, so it must not outlive it.
  void TearDown() override { SetOwnerBoxPresenter(nullptr); }

  // Makes the window the active one, as a click on it does.
  static void Activate(QWidget& window) {
    window.activateWindow();
    QApplication::processEvents();
    // A failed ASSERT here ends only Activate, not the calling test.
    ASSERT_EQ(QApplication::activeWindow(), &window);
  }

  std::vector<PresentedBox> boxes_;
  QMessageBox::StandardButton press_ = QMessageBox::Ok;
};

// Two top-level windows of the program stand for its main window and a window
// opened from it; any window of the program can own a box.

TEST_F(OwnerMessageBoxTest, OwnerIsTheProgramsWindowInFront) {
  QWidget main;
  QWidget merge;
  main.show();
  merge.show();
  QApplication::processEvents();

  // The window opened last stands in front.
  EXPECT_EQ(OwnerMessageBox(Gbk("请不要拖放快捷方式！"), kErrorStyle, "FileError"), 0);
  Activate(main);
  EXPECT_EQ(OwnerMessageBox("second"), 0);
  Activate(merge);
  EXPECT_EQ(OwnerMessageBox("third"), 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].owner, &merge);
  EXPECT_EQ(boxes_[1].owner, &main);
  EXPECT_EQ(boxes_[2].owner, &merge);

  EXPECT_EQ(boxes_[0].text, QStringLiteral("请不要拖放快捷方式！"));
  EXPECT_EQ(boxes_[0].title, QStringLiteral("FileError"));
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes_[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // An owned box blocks its owner only.
  EXPECT_EQ(boxes_[0].modality, Qt::WindowModal);
  // The defaults: information icon, OK, "友情提醒".
  EXPECT_EQ(boxes_[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes_[1].title, QStringLiteral("友情提醒"));
}

TEST_F(OwnerMessageBoxTest, HiddenWindowsAreNeverOwners) {
  QWidget main;
  main.show();
  {
    QWidget merge;
    merge.show();
    Activate(merge);
    // merge is still the active window when hidden, yet the box goes to main, so visibility
    // decides before activation.
    merge.hide();
    EXPECT_EQ(OwnerMessageBox("behind a hidden window"), 0);
  }
  // merge has been destroyed by now, and main is the only window left to own the box.
  EXPECT_EQ(OwnerMessageBox("after the window went"), 0);
  main.hide();
  EXPECT_EQ(OwnerMessageBox("no window at all"), 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0].owner, &main);
  EXPECT_EQ(boxes_[1].owner, &main);
  EXPECT_EQ(boxes_[2].owner, nullptr);
  // With no owner the box blocks the whole application instead of one window.
  EXPECT_EQ(boxes_[2].modality, Qt::ApplicationModal);
}

TEST_F(OwnerMessageBoxTest, GivenOwnerWins) {
  QWidget main;
  QWidget merge;
  main.show();
  merge.show();
  QApplication::processEvents();
  EXPECT_EQ(OwnerMessageBox("x", kInformationStyle, kFriendlyReminder, main.winId()), 0);
  // A given handle always wins, even 0: no owner, although main and merge are both visible.
  EXPECT_EQ(OwnerMessageBox("x", kInformationStyle, kFriendlyReminder, WindowHandle{0}), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].owner, &main);
  EXPECT_EQ(boxes_[1].owner, nullptr);
}

// The result depends on the button, not its position: Retry gives 3 both in style 2 and in style
// 5. In 0x24 the low 4 still picks Yes and No, while the 0x20 part brings the question icon
// checked at boxes_[8].
TEST_F(OwnerMessageBoxTest, ResultIsTheButtonCodeLessOne) {
  const struct {
    int style;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton pressed;
    int result;
  } cases[] = {
      {0, QMessageBox::Ok, QMessageBox::Ok, 0},
      {1, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, 1},
      {2, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort, 2},
      {2, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry, 3},
      {2, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore, 4},
      {3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, 5},
      {4, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, 6},
      {5, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, 3},
      {0x24, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, 5},
      // Closed without a button.
      {4, QMessageBox::Yes | QMessageBox::No, QMessageBox::Ok, -1},
  };
  for (const auto& c : cases) {
    press_ = c.pressed;
    // Each call appends one box, so back() is this case's box.
    EXPECT_EQ(OwnerMessageBox("?", c.style), c.result) << c.style << " " << c.pressed;
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().buttons, c.buttons) << c.style;
  }
  EXPECT_EQ(boxes_[8].icon, QMessageBox::Question);
}

TEST_F(OwnerMessageBoxTest, UnknownButtonSetCannotBeShown) {
  // Styles whose low part names no button set return -1 before any box reaches the presenter, so
  // boxes_ stays empty.
  EXPECT_EQ(OwnerMessageBox("?", 6), -1);
  EXPECT_EQ(OwnerMessageBox("?", 0x4F), -1);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
