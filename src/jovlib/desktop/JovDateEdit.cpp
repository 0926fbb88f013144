/*
 * A line edit for dates in DD/MM/YYYY that types in overwrite mode. keyPressEvent lets through
 * only digits, blank, ".", "/" and "T". TrataCaractere places each character at the caret and
 * writes the "/" itself at places 2 and 5. Sobrescreve then replaces the character there, or
 * appends one while the text is under 10 characters. A calendar, made as a popup with the edit's
 * parent, is placed under the edit by AlternaCalendario and writes its day back through
 * EscolheData; hiding the edit, a click in it or losing the focus close it. On leaving,
 * focusOutEvent can check the text with TextoEhData and report an impossible date through
 * MostraMensagem.
 */
#include "jovlib/desktop/JovDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include "jovlib/desktop/Mensagens.h"

namespace desktop {
namespace {

// Width of the calendar button; it is also the right text margin, so typed text never runs under
// the button.
constexpr int kLarguraBotao = 18;

// Zero-based places of the two "/" in DD/MM/YYYY.
bool Separador(int pos) {
  return pos == 2 || pos == 5;
}

// A small calendar page: "31" under a coloured title band.
QIcon IconeCalendario(const QColor& titulo) {
  QPixmap pixmap(18, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.drawRect(1, 2, 15, 13);
  p.fillRect(1, 3, 14, 2, titulo);
  QFont font(QStringLiteral("Courier New"));
  font.setBold(true);
  font.setPixelSize(9);
  p.setFont(font);
  p.drawText(QRect(1, 5, 16, 11), Qt::AlignCenter, QStringLiteral("31"));
  return QIcon(pixmap);
}

}  // namespace

bool TextoEhData(const QString& texto, rtl::TDateTime* data) {
  rtl::TDateTime d = 0;
  // Blank text is never a date. The output is written only on success, so the caller's value is
  // untouched on failure, and a null pointer just skips it.
  bool ok = !texto.trimmed().isEmpty() && rtl::TryStrToDate(texto.toStdString(), d);
  if (ok && data) *data = d;
  return ok;
}

QString TextoData(rtl::TDateTime data) {
  return QString::fromStdString(rtl::DateToStr(data));
}

// The calendar is parented to the edit's parent, not to the edit, and becomes a separate popup
// window. The edit is at least 88 pixels wide, or else the text width of "00/00/00000" plus the
// button and 8 pixels.
TJovDateEdit::TJovDateEdit(QWidget* parent)
    : QLineEdit(parent), oBtn(new QToolButton(this)), oCalendar(new QCalendarWidget(parent)) {
  // Room for a whole date beside the button.
  resize(std::max(88, fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                          kLarguraBotao + 8),
         sizeHint().height());
  // 10 is the length of DD/MM/YYYY; Sobrescreve appends nothing once the text has that many
  // characters, and TrataCaractere ignores places from 10 on.
  setMaxLength(10);
  oCalendar->hide();
  oCalendar->setWindowFlags(Qt::Popup);
  oCalendar->setGridVisible(false);
  oCalendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  oCalendar->setFirstDayOfWeek(Qt::Sunday);
  oCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // Either a click or activation (Enter or a double-click) takes the date.
  connect(oCalendar, &QCalendarWidget::activated, this, [this] { EscolheData(); });
  connect(oCalendar, &QCalendarWidget::clicked, this, [this] { EscolheData(); });
  oBtn->setAutoRaise(true);
  oBtn->setCursor(Qt::ArrowCursor);
  // With no focus of its own, the button can be clicked without the edit losing the focus and
  // running the check in focusOutEvent.
  oBtn->setFocusPolicy(Qt::NoFocus);
  oBtn->setIcon(IconeCalendario(palette().color(QPalette::Mid)));
  oBtn->setToolTip(tr("Calendário"));
  connect(oBtn, &QToolButton::clicked, this, &TJovDateEdit::AlternaCalendario);
  setTextMargins(0, 0, kLarguraBotao + 2, 0);
}

rtl::TDateTime TJovDateEdit::Date() const {
  rtl::TDateTime d = 0;
  // With no date in the text this gives rtl::Now(), time of day included, not just the day.
  return TextoEhData(text(), &d) ? d : rtl::Now();
}

void TJovDateEdit::SetDate(rtl::TDateTime value) {
  FDate = value;
  setText(TextoData(value));
}

void TJovDateEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // Keeps the button against the right edge, 1 pixel in, whatever size the edit takes.
  oBtn->setGeometry(width() - kLarguraBotao - 1, 1, kLarguraBotao, height() - 2);
}

void TJovDateEdit::hideEvent(QHideEvent* event) {
  // The popup is its own window, so without this it would stay open after the edit hides.
  oCalendar->hide();
  QLineEdit::hideEvent(event);
}

void TJovDateEdit::AlternaCalendario() {
  if (isEnabled()) setFocus();
  if (oCalendar->isVisible()) {
    oCalendar->hide();
    return;
  }
  // Opens on the text's date, or on the current date when the text is none.
  rtl::TDateTime d = Date();
  int ano, mes, dia;
  rtl::DecodeDate(d, ano, mes, dia);
  oCalendar->setSelectedDate(QDate(ano, mes, dia));
  oCalendar->adjustSize();
  // Under the edit, left edges aligned unless the calendar would leave the screen.
  QPoint abaixo = mapToGlobal(QPoint(0, height()));
  QRect tela = screen() ? screen()->availableGeometry() : QRect();
  // Left edges normally line up. When the calendar would pass the screen's right edge, its right
  // edge is lined up with the edit's instead.
  if (tela.isValid() && abaixo.x() + oCalendar->width() > tela.right())
    abaixo.setX(mapToGlobal(QPoint(width(), 0)).x() - oCalendar->width());
  oCalendar->move(abaixo);
  oCalendar->show();
}

void TJovDateEdit::EscolheData() {
  QDate d = oCalendar->selectedDate();
  rtl::TDateTime dt = 0;
  // If the day cannot be encoded, the text stays as it was; the calendar closes either way.
  if (rtl::TryEncodeDate(d.year(), d.month(), d.day(), dt)) setText(TextoData(dt));
  oCalendar->hide();
  setFocus();
}

void TJovDateEdit::Sobrescreve(int pos, QChar c) {
  QString t = text();
  // Inside the text the character is replaced. At or past its end it is appended only while under
  // maxLength, otherwise nothing changes. In both written cases the caret goes to pos + 1.
  if (pos < t.size())
    t[pos] = c;
  else if (t.size() < maxLength())
    t.append(c);
  else
    return;
  setText(t);
  setCursorPosition(pos + 1);
}

void TJovDateEdit::TrataCaractere(QChar c) {
  // A selection's start wins over the caret, so typing over a selection overwrites from its start
  // instead of deleting it.
  int pos = selectionStart() >= 0 ? selectionStart() : cursorPosition();
  if (pos >= maxLength()) return;
  // Example: "31/01/2024", caret at 2, key "5". The "/" is rewritten at 2, then the recursive call
  // sees pos 3 and replaces "0", giving "31/51/2024" with the caret at 4. The recursion stops
  // because 3 and 6 are not separators.
  if (Separador(pos)) {
    // The separator is written in place and the character lands after it.
    Sobrescreve(pos, QLatin1Char('/'));
    if (c != QLatin1Char('/')) TrataCaractere(c);  // a "/" after a separator is dropped
    return;
  }
  Sobrescreve(pos, c);
}

void TJovDateEdit::keyPressEvent(QKeyEvent* event) {
  // Esc with the calendar open closes only the calendar and goes no further.
  if (event->key() == Qt::Key_Escape && oCalendar->isVisible()) {
    oCalendar->hide();
    return;
  }
  // Read-only text keeps the default keys, navigation and copy among them.
  if (isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  int pos = selectionStart() >= 0 ? selectionStart() : cursorPosition();
  // Delete blanks the character at the caret and steps past it; the length stays the same.
  if (event->key() == Qt::Key_Delete) {
    TrataCaractere(QLatin1Char(' '));
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    // With the whole text selected, Backspace clears it the default way. Otherwise the character
    // before the caret becomes a blank, except a separator, which the caret only passes.
    if (!selectedText().isEmpty() && selectedText() == text()) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    if (pos == 0) return;
    --pos;
    if (!Separador(pos)) Sobrescreve(pos, QLatin1Char(' '));
    setCursorPosition(pos);
    return;
  }
  QString s = event->text();
  // Keys giving several characters, or held with Ctrl or Alt, go to the default handling.
  if (s.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QLineEdit::keyPressEvent(event);  // navigation, copy and paste
    return;
  }
  QChar c = s.at(0);
  bool aceito = c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('.') ||
                c == QLatin1Char('/') || c == QLatin1Char('T') || c == QLatin1Char('t');
  if (!aceito) return;
  // "/" is taken only where a separator belongs.
  if (c == QLatin1Char('/') && !Separador(pos)) return;
  if (c == QLatin1Char('T') || c == QLatin1Char('t')) {
    // "T" writes Date(): a valid text comes back reformatted, and anything else becomes the
    // current date.
    setText(TextoData(Date()));
    return;
  }
  // With the whole text selected, the typed character replaces it all, as in a plain line edit.
  if (!text().isEmpty() && selectedText() == text()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // "." blanks a place just as a space does.
  TrataCaractere(c == QLatin1Char('.') ? QLatin1Char(' ') : c);
}

void TJovDateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  QString t = text();
  // The check runs only with ValidaData on, and it passes blank text and the empty mask. After the
  // message the focus is pulled back so the date can be corrected.
  if (FValidaData && !t.trimmed().isEmpty() && t != kDataVazia && !TextoEhData(t)) {
    MostraMensagem(this, QMessageBox::Critical, window()->windowTitle(),
                   QStringLiteral("Data inválida."));
    if (isEnabled() && isVisible()) setFocus();
  }
  // The calendar's own popup takes the focus when it opens; it closes itself on a click
  // outside it.
  if (event->reason() != Qt::PopupFocusReason && !oCalendar->isAncestorOf(focusWidget()))
    oCalendar->hide();
}

void TJovDateEdit::mousePressEvent(QMouseEvent* event) {
  // A click into the edit closes the calendar before the usual caret handling.
  oCalendar->hide();
  QLineEdit::mousePressEvent(event);
}

}  // namespace desktop
