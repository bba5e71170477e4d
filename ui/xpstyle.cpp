#include "ui/xpstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QRadialGradient>
#include <QStyleFactory>
#include <QStyleOption>
#include <optional>

namespace qingyou {

namespace {

// The look drawn over the platform's own style, rather than a style sheet,
// whose machinery would add to the main window's start-up time and memory.
// Everything it does not draw (lists, labels, the arrows of spin and combo
// boxes) stays the base style's.
class XpStyle final : public QProxyStyle {
 public:
  // A button's dynamic property: whether its focus came from the keyboard.
  static constexpr const char* kKeyboardFocus = "qingyouKeyboardFocus";

  XpStyle(QStyle* base, const QColor& frame) : QProxyStyle(base), frame_(frame) {}

  void polish(QWidget* widget) override {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
      widget->setAttribute(Qt::WA_Hover);
      widget->installEventFilter(this);
    }
  }

  void unpolish(QWidget* widget) override {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
  }

  // Remembers how each button got the focus: its focus mark shows only when
  // the keyboard brought it. The window coming back to the front keeps what
  // was there.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      switch (static_cast<const QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
          watched->setProperty(kKeyboardFocus, true);
          break;
        case Qt::MouseFocusReason:
          watched->setProperty(kKeyboardFocus, false);
          break;
        default:
          break;
      }
    }
    return QProxyStyle::eventFilter(watched, event);
  }

  void polish(QPalette& palette) override {
    QProxyStyle::polish(palette);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xac, 0xa8, 0x99));
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (element) {
      case PE_PanelButtonCommand:
        DrawButton(*option, *painter);
        return;
      case PE_PanelLineEdit:
        // A spin or combo box's own edit has no frame of its own.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            frame != nullptr && frame->lineWidth <= 0) {
          painter->fillRect(option->rect, Qt::white);
          return;
        }
        DrawBox(option->rect, 2, Qt::white, *painter);
        return;
      case PE_FrameLineEdit:
        DrawBox(option->rect, 2, Qt::NoBrush, *painter);
        return;
      case PE_FrameGroupBox:
        DrawBox(option->rect, 3, Qt::NoBrush, *painter);
        return;
      case PE_IndicatorCheckBox:
      case PE_IndicatorRadioButton:
        DrawIndicator(element == PE_IndicatorRadioButton, *option, *painter);
        return;
      case PE_FrameFocusRect:
        // A button's mark is drawControl's; the base style's would show it
        // for the mouse too, or never.
        if (qobject_cast<const QAbstractButton*>(widget) != nullptr) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
      default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && (option->state & State_HasFocus) && widget != nullptr &&
        widget->property(kKeyboardFocus).toBool()) {
      DrawFocusMark(subElementRect(SE_PushButtonFocusRect, option, widget), *painter);
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_SpinBox && control != CC_ComboBox) return;
    const auto* framed = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if ((framed != nullptr && !framed->frame) || (combo != nullptr && !combo->frame)) return;
    // The base style's arrows stay; its frame is drawn over in the look's.
    DrawBox(option->rect, 2, Qt::NoBrush, *painter);
    if (combo != nullptr) {
      const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
      painter->save();
      painter->setPen(frame_);
      painter->drawLine(arrow.left(), option->rect.top() + 1, arrow.left(),
                        option->rect.bottom() - 1);
      painter->restore();
    }
  }

 private:
  // A one-pixel frame in the look's colour with corners of `radius`, filled
  // with `fill`.
  void DrawBox(const QRect& rect, qreal radius, const QBrush& fill, QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame_, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
  }

  void DrawButton(const QStyleOption& option, QPainter& painter) const {
    QLinearGradient shade(0, option.rect.top(), 0, option.rect.bottom());
    if (option.state & (State_Sunken | State_On)) {
      shade.setColorAt(0, QColor(0xe3, 0xe2, 0xda));
      shade.setColorAt(1, QColor(0xf1, 0xf0, 0xea));
    } else if ((option.state & State_MouseOver) && (option.state & State_Enabled)) {
      shade.setColorAt(0, QColor(0xff, 0xfd, 0xf5));
      shade.setColorAt(0.85, QColor(0xfb, 0xe7, 0xb2));
      shade.setColorAt(1, QColor(0xf2, 0xc8, 0x64));
    } else {
      shade.setColorAt(0, QColor(0xff, 0xff, 0xff));
      shade.setColorAt(0.85, QColor(0xec, 0xeb, 0xe6));
      shade.setColorAt(1, QColor(0xd6, 0xd0, 0xc5));
    }
    DrawBox(option.rect, 3, shade, painter);
  }

  // A dotted rectangle inside a button's face.
  static void DrawFocusMark(const QRect& rect, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
  }

  void DrawIndicator(bool round, const QStyleOption& option, QPainter& painter) const {
    const QRect box(option.rect.topLeft(), QSize(13, 13));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, round);
    painter.setPen(frame_);
    painter.setBrush(Qt::white);
    const QRectF outline = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    if (round) {
      painter.drawEllipse(outline);
    } else {
      painter.drawRect(outline);
    }
    if (option.state & State_On) {
      const QColor green(0x21, 0xa1, 0x21);
      painter.setPen(Qt::NoPen);
      if (round) {
        painter.setBrush(green);
        painter.drawEllipse(QRectF(box).adjusted(3.5, 3.5, -3.5, -3.5));
      } else {
        painter.fillRect(box.adjusted(1, 1, -1, -1), green);
      }
    }
    painter.restore();
  }

  QColor frame_;
};

// The style the look is drawn over: the one the application had before the
// look. A look in place keeps that one as its base, so nothing else needs to
// remember it.
QString BaseStyleName() {
  const QStyle* current = QApplication::style();
  if (const auto* look = dynamic_cast<const XpStyle*>(current)) current = look->baseStyle();
  return current->name();
}

// Frame colour of the look for `scheme` 1, 2 or 3; none otherwise.
std::optional<QColor> XpStyleFrameColour(int scheme) {
  switch (scheme) {
    case 1:
      return QColor(123, 158, 189);
    case 2:
      return QColor(164, 185, 127);
    case 3:
      return QColor(198, 197, 215);
    default:
      return std::nullopt;
  }
}

}  // namespace

bool ApplyXpStyle(int scheme) {
  const std::optional<QColor> frame = XpStyleFrameColour(scheme);
  QStyle* base = QStyleFactory::create(BaseStyleName());
  if (base == nullptr) base = QStyleFactory::create(QStringLiteral("Fusion"));
  // The application owns the style it is given, and deletes the one before.
  QApplication::setStyle(frame ? new XpStyle(base, *frame) : base);
  return frame.has_value();
}

void SetLabelTextColour(QWidget& label) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(128, 128, 255));
  label.setPalette(palette);
}

}  // namespace qingyou
