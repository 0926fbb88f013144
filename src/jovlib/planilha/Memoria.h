#pragma once
// What a spreadsheet read holds in memory, counted against kMaxBytesMemoria.
#include <algorithm>
#include <string>
#include <vector>

#include "jovlib/planilha/Planilha.h"

namespace planilha {

class MemoriaLida {
 public:
  // `oQue` names what is read in the refusal: "A parte X da planilha", "A planilha F".
  explicit MemoriaLida(std::string oQue) : oQue_(std::move(oQue)) {}
  void Descreve(std::string oQue) { oQue_ = std::move(oQue); }

  // Counts `bytes` more; raises ErroPlanilha once the total would pass the bound.
  void Soma(size_t bytes) {
    if (!Reserva(bytes)) Recusa();
  }
  // Raises ErroPlanilha when `bytes` more would pass the bound (a value still growing).
  void Confere(size_t bytes) const {
    if (bytes > kMaxBytesMemoria - usado_) Recusa();
  }
  // Counts `bytes` more when they fit; false (and nothing counted) when not.
  bool Reserva(size_t bytes) {
    if (bytes > kMaxBytesMemoria - usado_) return false;
    usado_ += bytes;
    return true;
  }
  void Devolve(size_t bytes) { usado_ -= bytes; }

  [[noreturn]] void Recusa() const {
    throw ErroPlanilha(oQue_ + " passa de " + std::to_string(kMaxBytesMemoria >> 20) +
                       " MiB de memória");
  }

  // Appends `valor` to `lista`, counting the list's growth and the text `valor` holds.
  template <class T>
  void Acrescenta(std::vector<T>& lista, T valor, size_t texto) {
    if (lista.size() == lista.capacity()) {
      const size_t nova = std::max<size_t>(16, lista.capacity() * 2);
      Soma((nova - lista.capacity()) * sizeof(T));
      lista.reserve(nova);
    }
    Soma(texto);
    lista.push_back(std::move(valor));
  }
  void Acrescenta(std::vector<std::string>& lista, std::string texto) {
    const size_t tamanho = texto.size();
    Acrescenta(lista, std::move(texto), tamanho);
  }
  void Acrescenta(std::vector<CelulaPosicionada>& lista, CelulaPosicionada celula) {
    const size_t tamanho = celula.Valor.Valor.size();
    Acrescenta(lista, std::move(celula), tamanho);
  }

 private:
  std::string oQue_;
  size_t usado_ = 0;
};

}  // namespace planilha
