#pragma once
// The message boxes of the components. Everything they tell the user goes through here,
// so that tests can record the messages instead of blocking on a modal box.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace desktop {

struct Mensagem {
  QMessageBox::Icon Icone = QMessageBox::Information;
  QString Titulo;
  QString Texto;
};

// Shows a message; answers true for OK (or Yes when `pergunta`).
using ExibidorMensagens = std::function<bool(QWidget* pai, const Mensagem&, bool pergunta)>;

// Replaces the displayer (tests); an empty one restores the message boxes.
void SetExibidorMensagens(ExibidorMensagens exibidor);

void MostraMensagem(QWidget* pai, QMessageBox::Icon icone, const QString& titulo,
                    const QString& texto);
// A Yes/No question with No as default.
bool Pergunta(QWidget* pai, const QString& titulo, const QString& texto);

}  // namespace desktop
