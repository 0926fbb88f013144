// Typing into the date edit, "T", the calendar and the check on leaving.
#include "jovlib/desktop/JovDateEdit.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>

#include "jovlib/desktop/DesktopTeste.h"

namespace desktop {
namespace {

// Types the keys; "<" is Backspace, "#" Delete.
void Digita(TJovDateEdit& edit, const std::string& teclas) {
  // Sends each character as a key click; the two marked characters become Backspace and Delete.
  for (char c : teclas) {
    if (c == '<')
      QTest::keyClick(&edit, Qt::Key_Backspace);
    else if (c == '#')
      QTest::keyClick(&edit, Qt::Key_Delete);
    else
      QTest::keyClick(&edit, c);
  }
}

TEST(JovDateEditTest, KeysOverwriteAndKeepTheSeparators) {
  teste::GaranteAplicacao();
  struct Caso {
    const char* inicial;
    int caret;
    const char* teclas;
    const char* texto;
    int caretFinal;
  };
  // In "3a1-0x1" the letters and "-" are dropped, and the "/" at place 2 is written before "0"
  // lands at 3, so the text ends as "31/01" with the caret at 5. With the caret at 10, "<" steps
  // to 9 and blanks the "4".
  const Caso casos[] = {
      {"", 0, "31012024", "31/01/2024", 10},     // separators placed while typing
      {"", 0, "31/01/2024", "31/01/2024", 10},   // typed separators land on theirs
      {"", 0, "3a1-0x1", "31/01", 5},            // other characters are dropped
      {"31/01/2024", 0, "1", "11/01/2024", 1},   // overwrite
      {"31/01/2024", 1, "/", "31/01/2024", 1},   // "/" off a separator is dropped
      {"31/01/2024", 10, "<", "31/01/202 ", 9},  // Backspace blanks the last digit
      {"31/01/2024", 3, "<", "31/01/2024", 2},   // after a "/" it only moves the caret
      {"31/01/2024", 0, "#", " 1/01/2024", 1},   // Delete blanks instead of deleting
      {"31/01/2024", 0, ".", " 1/01/2024", 1},   // "." blanks too
      {"31/01/2024", 2, "5", "31/51/2024", 4},   // at a separator: lands after it
  };
  // A fresh edit for each case, so no text or caret carries over.
  for (const Caso& c : casos) {
    TJovDateEdit edit;
    edit.setText(c.inicial);
    edit.setCursorPosition(c.caret);
    Digita(edit, c.teclas);
    EXPECT_EQ(edit.text().toStdString(), c.texto) << c.inicial << " + " << c.teclas;
    EXPECT_EQ(edit.cursorPosition(), c.caretFinal) << c.inicial << " + " << c.teclas;
  }
}

TEST(JovDateEditTest, TGivesTheDateOrToday) {
  teste::GaranteAplicacao();
  // Fixes rtl's clock at 15/03/2024 with a time part of 0.5, so the current date is known.
  rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 15) + 0.5; });
  TJovDateEdit edit;
  // February 31 is no date, so "t" writes the clock's date.
  edit.setText("31/02/2024");  // no date
  QTest::keyClick(&edit, 't');
  EXPECT_EQ(edit.text(), "15/03/2024");
  edit.setText("01/12/2023");
  QTest::keyClick(&edit, 'T');
  EXPECT_EQ(edit.text(), "01/12/2023");
  EXPECT_EQ(edit.Date(), rtl::EncodeDate(2023, 12, 1));
  edit.setText("xx");
  // Date() with no date returns the clock's value, time part included.
  EXPECT_EQ(edit.Date(), rtl::EncodeDate(2024, 3, 15) + 0.5);
  edit.SetDate(rtl::EncodeDate(2020, 2, 29));
  EXPECT_EQ(edit.text(), "29/02/2020");
  // A selected text is replaced by what is typed.
  edit.selectAll();
  QTest::keyClick(&edit, '0');
  EXPECT_EQ(edit.text(), "0");
  // Restores the real clock for the tests that follow.
  rtl::SetClock({});
}

TEST(JovDateEditTest, LeavingWithAnImpossibleDateWarnsOnlyWhenAsked) {
  teste::GaranteAplicacao();
  teste::GravadorMensagens mensagens;
  QWidget janela;
  janela.setWindowTitle("Cadastro");
  auto* edit = new TJovDateEdit(&janela);
  auto* outro = new QLineEdit(&janela);
  outro->move(0, 40);
  janela.show();
  // Focus changes deliver focus-out events only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  const std::pair<const char*, bool> casos[] = {
      {"99/01/2024", false}, {"  /  /    ", false}, {"", false}, {"01/01/2024", false}};
  // Each text is left once with the check off and once with it on; only "99/01/2024" with the
  // check on warns.
  for (bool valida : {false, true}) {
    edit->SetValidaData(valida);
    for (const auto& [texto, _] : casos) {
      mensagens.Mensagens.clear();
      edit->setText(texto);
      edit->setFocus();
      // Moving the focus to the other edit runs the check in focusOutEvent.
      outro->setFocus();
      bool avisa = valida && std::string(texto) == "99/01/2024";
      EXPECT_EQ(mensagens.Mensagens.size(), avisa ? 1u : 0u) << texto << " " << valida;
      if (avisa) {
        EXPECT_EQ(mensagens.Ultima(), "Data inválida.");
        EXPECT_EQ(mensagens.Mensagens.back().Titulo, "Cadastro");
        EXPECT_EQ(mensagens.Mensagens.back().Icone, QMessageBox::Critical);
        // After the warning the date edit has taken the focus back.
        EXPECT_TRUE(edit->hasFocus());
      }
    }
  }
}

TEST(JovDateEditTest, TheCalendarShowsTheDateAndPicksADay) {
  teste::GaranteAplicacao();
  QWidget janela;
  auto* edit = new TJovDateEdit(&janela);
  janela.show();
  edit->setText("10/05/2023");
  // The button opens the calendar on the text's date.
  edit->Botao()->click();
  ASSERT_TRUE(edit->Calendario()->isVisible());
  EXPECT_EQ(edit->Calendario()->selectedDate(), QDate(2023, 5, 10));
  edit->Calendario()->setSelectedDate(QDate(2023, 5, 20));
  // Emitting activated stands for choosing a day: the edit writes that day as its text and closes
  // the calendar.
  emit edit->Calendario()->activated(QDate(2023, 5, 20));
  EXPECT_EQ(edit->text(), "20/05/2023");
  EXPECT_FALSE(edit->Calendario()->isVisible());
}

}  // namespace
}  // namespace desktop
