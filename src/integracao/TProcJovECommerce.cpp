#include "integracao/TProcJovECommerce.h"

TProcJovECommerce::~TProcJovECommerce() = default;

void TProcJovECommerce::PauseCheck() const {
  if (pauseCheck_) pauseCheck_();
}

bool TProcJovECommerce::Executa() {
  PauseCheck();
  if (!ConectaEndereco()) return false;
  PauseCheck();
  if (!BuscaDados()) return false;
  PauseCheck();
  return CarregaCDS();
}
