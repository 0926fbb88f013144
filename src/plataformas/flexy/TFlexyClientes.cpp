// ERP customers the Flexy store does not have yet.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/flexy/FlexyCorpos.h"
#include "plataformas/flexy/TFlexy.h"
#include "rtl/Strings.h"

namespace {
const char* const kEnvioClientes = "Envio de Clientes";
}  // namespace

// Selects only active entities typed C or CF. City and state come through the CADCEP row of the
// delivery CEP, and the country comes from the entity's own COD_PAIS. The LEFT JOINs keep a
// customer whose CEP or country has no row, with those columns null. The SIT_CLI filter is added
// only when FTipoCliente is non-blank after trimming, so an all-space option sends every
// situation.
void TFlexy::AbreClientesERP(db::TJovQuery& query) {
  query.SQL().Add(
      "SELECT CLIENTE.CNPJ, CLIENTE.CODCLI, CLIENTE.NOME, CLIENTE.FANTASIA, CLIENTE.INSCRICAO, "
      "CLIENTE.ATIVO, CLIENTE.TELEFONE, CLIENTE.FAX, CLIENTE.SIT_CLI, CLIENTE.TIPO_ENTIDADE, "
      "CLIENTE.CEP_ENT, CIDADE_ENT.NOME_CID, CIDADE_ENT.COD_EST, PAIS_ENT.NOME_PAIS, "
      "CLIENTE.END_ENT, CLIENTE.BAIRRO_ENT, CLIENTE.NUM_ENT, CLIENTE.DT_NASC, CLIENTE.EMAIL, "
      "CLIENTE.TIPO, CLIENTE.SEXO");
  query.SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLIENTE");
  query.SQL().Add("LEFT JOIN " + DBLocal("CADCEP") +
                  " CADCEP_ENT ON (CLIENTE.CEP_ENT = CADCEP_ENT.CEP)");
  query.SQL().Add("LEFT JOIN " + DBLocal("CIDADE") +
                  " CIDADE_ENT ON (CADCEP_ENT.COD_CID = CIDADE_ENT.COD_CID)");
  query.SQL().Add("LEFT JOIN " + DBLocal("PAIS") +
                  " PAIS_ENT ON (CLIENTE.COD_PAIS = PAIS_ENT.COD_PAIS)");
  query.SQL().Add("WHERE CLIENTE.ATIVO = 'S'");
  query.SQL().Add("AND (CLIENTE.TIPO_ENTIDADE = 'C' OR CLIENTE.TIPO_ENTIDADE = 'CF')");
  if (!rtl::Trim(FTipoCliente).empty()) {
    query.SQL().Add("AND CLIENTE.SIT_CLI = :SIT_CLI");
    query.ParamByName("SIT_CLI").SetAsString(FTipoCliente);
  }
  query.Open();
}

bool TFlexy::EnviaClientes() {
  bool resultado = true;
  auto query = NovaQuery();
  // FREST is dereferenced by BuscaClientesAPI and EnviaCliente, so both must run inside this
  // scope.
  plataformas::SessaoNoEscopo sessao(FREST, Rest());
  try {
    AbreClientesERP(*query);
    // The store's list is fetched only when the ERP has at least one customer to offer. If the
    // fetch fails, the list stays empty, and every ERP customer is then tried as new.
    if (!query->Eof()) BuscaClientesAPI(FLstClientes);
    // One customer's failure does not stop the walk; it only turns the step's result false.
    for (; !query->Eof(); query->Next())
      if (!EnviaCliente(*query)) resultado = false;
  } catch (const std::exception& e) {
    Falha("", kEnvioClientes,
          std::string("Nao foi possivel fazer o envio dos clientes. Excecao: ") + e.what());
    resultado = false;
  }
  return resultado;
}

bool TFlexy::EnviaCliente(const db::TJovQuery& cliente) {
  // Digits only, to match the keys BuscaClientesAPI builds: "11.222.333/0001-81" looks up
  // "11222333000181".
  const std::string doc = integracao::SoNumeros(cliente.FieldByName("CNPJ").AsString());
  // A customer the store already lists costs no request and counts as done.
  if (FLstClientes.IndexOf(doc) >= 0) return true;
  const plataformas::Falha falha{.chave = doc,
                                 .evento = kEnvioClientes,
                                 .descricao = "Nao foi possivel integrar o cliente na API.",
                                 .dump = "EnviaClientes_" + doc};
  // A customer whose earlier create lost its reply may be on the store already: a person
  // checks (the store's list above finds it once it is there).
  const Criacao registro{doc, kEnvioClientes, "O cliente " + doc};
  try {
    const net::Json corpo = flexy::CorpoCliente(cliente, rtl::Date(), FFormato);
    // Only a 201 reply counts as created.
    switch (CriaSemRepetir(*FREST, net::HttpMethod::Post, "/customers/", &corpo, {201}, falha,
                           registro)) {
      case Resultado::Aceito:
        CriacaoGravada(registro);  // found in the store's list from now on
        Feito(doc, kEnvioClientes, "Cliente integrado na API.");
        return true;
      // A refused create does not fail the step.
      case Resultado::Recusado:
        return true;
      case Resultado::Excecao:
        return TalvezRecebida();  // held by its mark; the store unreachable fails the step
    }
  } catch (const std::exception& e) {
    // Covers errors while building the body as well as in the call itself; the kit reports them
    // with the session's reply.
    FalhaExcecao(*FREST, falha, e.what());
  }
  return false;
}

void TFlexy::BuscaClientesAPI(TListaObjetos<TStrObj>& lista) {
  // The list is cleared first, so a failed fetch leaves it empty rather than holding a previous
  // pass's documents.
  lista.Clear();
  const plataformas::Falha falha{.evento = "Busca de Clientes",
                                 .descricao = "Nao foi possivel buscar os clientes na API."};
  // Requisita returns false on failure, and the list is left empty.
  if (!Requisita(*FREST, net::HttpMethod::Get, "/customers/", nullptr, {200}, falha)) return;
  const integracao::JsonNode clientes = FREST->JsonRetorno();
  if (!clientes.IsArray()) {
    Falha("", "Busca de Clientes",
          "Nao foi possivel buscar os clientes na API. Excecao: a resposta não é uma lista");
    return;
  }
  for (std::size_t i = 0; i < clientes.Count(); ++i) {
    const integracao::JsonNode cliente = clientes[i];
    // Entries that are not objects are skipped silently; an entry that fails to read is logged and
    // skipped, and the others still load.
    if (!cliente.Value().is_object()) continue;
    try {
      // The key is built from the upper-cased, accent-free identityNumber with everything but
      // digits removed, the same shape EnviaCliente looks up.
      const std::string doc = integracao::SoNumeros(
          rtl::UpperCase(integracao::TiraAcentos(flexy::LeTexto(cliente["identityNumber"]))));
      lista.Add(doc, TStrObj{doc});
    } catch (const std::exception& e) {
      Falha("", "Busca de Clientes",
            std::string("Nao foi possivel buscar os clientes na API. Excecao: ") + e.what());
    }
  }
}
