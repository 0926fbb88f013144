#pragma once
// A single-line edit for a date DD/MM/YYYY: overwrite-style typing that keeps the two
// separators in place, "T" for the date (today when the text is none), a calendar button
// at its right end and an optional check on leaving.
#include <QLineEdit>

#include "rtl/DateTime.h"

class QCalendarWidget;
class QToolButton;

namespace desktop {

class TJovDateEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TJovDateEdit(QWidget* parent = nullptr);

  bool ValidaData() const { return FValidaData; }
  void SetValidaData(bool on) { FValidaData = on; }
  // The text's date, or the current date and time when the text is none.
  rtl::TDateTime Date() const;
  void SetDate(rtl::TDateTime value);

  QToolButton* Botao() const { return oBtn; }
  QCalendarWidget* Calendario() const { return oCalendar; }
  // The calendar button's action: shows or hides the calendar under the edit.
  void AlternaCalendario();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void TrataCaractere(QChar c);
  void Sobrescreve(int pos, QChar c);
  void EscolheData();

  QToolButton* oBtn;
  QCalendarWidget* oCalendar;
  bool FValidaData = false;
  rtl::TDateTime FDate = 0;
};

// The empty mask of a date text.
inline const QString kDataVazia = QStringLiteral("  /  /    ");

// The text's date in the short date format, if it is one.
bool TextoEhData(const QString& texto, rtl::TDateTime* data = nullptr);
QString TextoData(rtl::TDateTime data);

}  // namespace desktop
