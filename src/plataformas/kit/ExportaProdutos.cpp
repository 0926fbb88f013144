/*
 * Runs a connector's product export row by row. Prepara may pass a row over, and the row's digest
 * is compared with the one stored at its last send. A changed row goes out through the connector
 * either as a create, marked before it leaves, or as an update. Only an accepted send whose link
 * is written back stamps the row and clears the create mark and any standing refusal. Retem and
 * Libera hold stamps until a later request of their group settles.
 */
#include "plataformas/kit/ExportaProdutos.h"

#include <algorithm>
#include <utility>

#include "jovlib/data/DataSet.h"
#include "rtl/Strings.h"

namespace plataformas {

ExportaProdutos::ExportaProdutos(ConectorRest& conector, RegrasExportacao regras)
    : conector_(conector), regras_(std::move(regras)) {}

std::string ExportaProdutos::Texto(const data::DataSet& linha, const std::string& campo) const {
  return linha.FieldByName(campo).AsString();
}

std::string ExportaProdutos::MD5(const data::DataSet& linha) const {
  return MD5Linha(linha, regras_.foraDoMD5, regras_.formato);
}

bool ExportaProdutos::Nova(const data::DataSet& linha) const {
  // Without an id column the digest column decides: with campoId empty and a blank MD5 field, the
  // row is new.
  const std::string& campo = regras_.campoId.empty() ? regras_.campoMD5 : regras_.campoId;
  return rtl::Trim(Texto(linha, campo)).empty();
}

bool ExportaProdutos::Inalterada(const data::DataSet& linha, const std::string& md5) const {
  const std::string guardado = Texto(linha, regras_.campoMD5);
  // A new row is never unchanged even when its stored digest matches, and a blank stored digest
  // never counts as a match.
  return !Nova(linha) && !rtl::Trim(guardado).empty() && guardado == md5;
}

bool ExportaProdutos::Carimba(const integracao::VinculoProduto& vinculo) {
  try {
    conector_.GravaIDMD5Item(vinculo);
  } catch (const std::exception& e) {
    // A failed write is reported with its exception and swallowed; the false return keeps an
    // accepted create's mark in place.
    if (regras_.avisoCarimbo) regras_.avisoCarimbo(vinculo, &e);
    return false;
  }
  if (regras_.avisoCarimbo) regras_.avisoCarimbo(vinculo, nullptr);
  return true;
}

void ExportaProdutos::Retem(integracao::VinculoProduto vinculo) {
  retidos_.push_back(std::move(vinculo));
}

void ExportaProdutos::Libera(bool aceito) {
  if (aceito)
    for (const integracao::VinculoProduto& v : retidos_) Carimba(v);
  retidos_.clear();
}

void ExportaProdutos::Executa(SessaoRest& sessao, data::DataSet& linhas,
                              ProdutoExportado& produto) {
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    try {
      ExportaLinha(sessao, linhas, produto);
    } catch (const std::exception& e) {
      // By default FalhaLinha rethrows and ends the loop; a connector that overrides it lets the
      // next row go on.
      produto.FalhaLinha(sessao, linhas, e);
    }
  }
}

void ExportaProdutos::ExportaLinha(SessaoRest& sessao, data::DataSet& linha,
                                   ProdutoExportado& produto) {
  if (!produto.Prepara(linha)) return;
  const std::string md5 = MD5(linha);
  if (Inalterada(linha, md5)) return produto.Inalterado(linha);
  const bool nova = Nova(linha);
  const EnvioProduto envio = produto.Envio(linha, nova);
  const Falha* falhaExcecao = envio.falhaExcecao ? &*envio.falhaExcecao : nullptr;
  const std::span<const int> esperados(envio.esperados);
  // A create: held while an earlier one may have gone through without its outcome written.
  const ConectorRest::Criacao registro{envio.falha.chave, envio.falha.evento,
                                       "O produto " + envio.falha.chave};
  const bool criacao = nova && envio.metodo == net::HttpMethod::Post;
  ConectorRest::Resultado resultado;
  if (criacao) {
    // A key marked earlier as created without a known outcome is skipped, with no request and no
    // Enviado call.
    if (conector_.CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
    resultado = conector_.Cria(sessao, envio.metodo, envio.recurso, &envio.corpo, esperados,
                               envio.falha, registro, falhaExcecao);
  } else {
    // Any other send sets a product the platform holds (or one it keeps once per key).
    resultado = conector_.Envia(sessao, envio.metodo, Efeito::Atualizacao, envio.recurso,
                                &envio.corpo, esperados, envio.falha, falhaExcecao);
  }
  // The request's own check runs only when the exchange was accepted; a failure it names turns the
  // result into Recusado.
  if (resultado == ConectorRest::Resultado::Aceito && envio.recusa)
    if (const std::optional<Falha> falha = envio.recusa(sessao)) {
      conector_.FalhaRetorno(sessao, *falha);
      resultado = ConectorRest::Resultado::Recusado;
      if (criacao) conector_.CriacaoGravada(registro);  // refused in its body: nothing created
    }
  if (resultado == ConectorRest::Resultado::Aceito) {
    const std::optional<integracao::VinculoProduto> vinculo = produto.Aceito(sessao, linha, md5);
    // A create whose reply names no product, or whose stamp failed, keeps its mark: the
    // row is not created again.
    if (criacao && !vinculo) {
      conector_.CriacaoSemIdNaResposta(sessao, registro);
      resultado = ConectorRest::Resultado::Recusado;
    } else if (!vinculo || Carimba(*vinculo)) {
      if (criacao) conector_.CriacaoGravada(registro);
      // Its refusal, reported once, stands no more.
      conector_.RecusaSuperada(envio.falha);
    }
  }
  // Reached with the final result for every row that was sent; rows that leave at the early
  // returns above never get here.
  produto.Enviado(linha, resultado);
}

}  // namespace plataformas
