#pragma once

#include <QObject>
#include <QString>

namespace qingyou {

// A line for assistive technology to say at once, wherever the focus is:
// nothing on the screen shows it. Screen readers speak what happens on the
// object that has the focus and drop changes elsewhere, but they do speak a
// notification that appears; this object is that notification (see
// AccessibleAnnouncement). Its QObject parent is the window it speaks for.
class Announcement final : public QObject {
  Q_OBJECT

 public:
  explicit Announcement(QObject* parent);

  // Says `text` as a notification appearing; an empty text says nothing.
  // The same text twice is said twice.
  void Say(const QString& text);
  // The text said last; empty before the first.
  [[nodiscard]] const QString& Text() const { return text_; }

 private:
  QString text_;
};

// What a search is announced as: "7 首歌曲", and "没有找到歌曲" when it found
// nothing.
[[nodiscard]] QString SearchCountText(int count);

}  // namespace qingyou
