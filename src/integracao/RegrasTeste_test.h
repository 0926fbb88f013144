#pragma once
// The writing rules of the platforms whose connectors are not written yet, for the core's
// tests that stand in for them by platform number.
#include "integracao/TProcJovECommerce.h"

inline RegrasGravacao RegrasDaPlataforma(TComunicacao plataforma, bool exportaMateriais) {
  RegrasGravacao r;
  switch (plataforma) {
    case TComunicacao::cMeusPedidos:
      r.clienteSemNumeros = r.ordemPorLinha = r.chaveArtCli = true;
      break;
    case TComunicacao::cInovasse: r.comissoes = r.ordemPorLinha = true; break;
    case TComunicacao::cWooCommerce:
      r.ordemPorLinha = true;
      r.itensMateriais = exportaMateriais;
      break;
    case TComunicacao::cTrayBis2Bis: r.representantePadrao = true; break;
    case TComunicacao::cAdsomos: r.reservas = true; break;
    default: break;
  }
  return r;
}
