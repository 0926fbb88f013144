/*
 * Routes every message and Yes/No question through one replaceable function, which by default
 * shows a modal QMessageBox.
 */
#include "jovlib/desktop/Mensagens.h"

#include <utility>

namespace desktop {
namespace {

bool CaixaDeMensagem(QWidget* pai, const Mensagem& m, bool pergunta) {
  QMessageBox box(m.Icone, m.Titulo, m.Texto,
                  pergunta ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, pai);
  if (pergunta) box.setDefaultButton(QMessageBox::No);
  int r = box.exec();
  // An OK-only box answers true whatever closed it; a question answers true only for Yes.
  return pergunta ? r == QMessageBox::Yes : true;
}

ExibidorMensagens& Exibidor() {
  // Created on the first call, so the default holds until SetExibidorMensagens replaces it.
  static ExibidorMensagens exibidor = CaixaDeMensagem;
  return exibidor;
}

}  // namespace

void SetExibidorMensagens(ExibidorMensagens exibidor) {
  Exibidor() = exibidor ? std::move(exibidor) : ExibidorMensagens(CaixaDeMensagem);
}

void MostraMensagem(QWidget* pai, QMessageBox::Icon icone, const QString& titulo,
                    const QString& texto) {
  Exibidor()(pai, Mensagem{icone, titulo, texto}, false);
}

bool Pergunta(QWidget* pai, const QString& titulo, const QString& texto) {
  return Exibidor()(pai, Mensagem{QMessageBox::Question, titulo, texto}, true);
}

}  // namespace desktop
