// Whether a pass went through whole, kept apart from whether each step could run: a
// refused record or a held order is a problem of the pass, reported where it happens,
// and the steps after it still run.
#pragma once

namespace integracao {

class ResultadoPassagem {
 public:
  void Comeca() { problemas_ = 0; }
  void Problema() { ++problemas_; }
  bool HouveProblemas() const { return problemas_ > 0; }
  int Problemas() const { return problemas_; }

 private:
  int problemas_ = 0;
};

}  // namespace integracao
