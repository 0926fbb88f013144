// The steps the two Magento 2 connectors run alike: the order import frame, the colour and
// size options from the ERP, and the catalogue query and simple products of the export.
#include <algorithm>
#include <exception>

#include "integracao/ProdutosExportaveis.h"
#include "jovlib/data/DataSet.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/magento2/ConectorMagento2.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

}  // namespace

// FPedidosLidos is emptied on both the normal and the exception path, so orders read for this pass
// are not imported again by a later call; the total is logged only when the import did not throw.
bool ConectorMagento2::CarregaCDS() {
  RegistraLog("Inicio da importação dos dados da API", "I");
  bool resultado = true;
  try {
    AbreDatasetsPedidos();
    // Reset before the import so the logged total covers this pass only.
    FPedidosContados = 0;
    resultado = ImportaPedidos(Novos(FPedidosLidos));
    RegistraLog("Total de pedidos lidos " + std::to_string(FPedidosContados), "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resultado = false;
  }
  FPedidosLidos.clear();
  RegistraLog("Fim da importação dos dados da API", "I");
  return resultado;
}

// All rows are read before any request is made, so a failing query sends nothing and returns false
// without the end log line.
bool ConectorMagento2::EnviaOpcoesERP(const OpcoesERP& consulta, int atributo, ListaOpcoes& lista,
                                      const TextosOpcao& textos) {
  RegistraLog("Inicio do envio de " + textos.plural + " para API", "I");
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  std::vector<OpcaoNova> opcoes;
  try {
    auto query = NovaQuery();
    for (const std::string& linha : consulta.sql) query->SQL().Add(linha);
    // The caller's lines must alias the price table TP and the item table PA, as the exportable
    // condition added here refers to them; Liga then binds its parameters.
    exportaveis.Condicao(query->SQL(), {"TP", "PA", ""}, false);
    for (const std::string& linha : consulta.extra) query->SQL().Add(linha);
    exportaveis.Liga(*query);
    for (query->Open(); !query->Eof(); query->Next()) opcoes.push_back(consulta.opcao(*query));
  } catch (const std::exception& e) {
    RegistraLog(consulta.erro + e.what(), "E");
    return false;
  }
  // True even when EnviaOpcoes creates nothing or refuses because the store's list was not loaded;
  // only the query's failure answers false.
  EnviaOpcoes(opcoes, atributo, lista, textos);
  RegistraLog("Fim do envio de " + textos.plural + " para API", "I");
  return true;
}

bool ConectorMagento2::EnviaCoresERP(const OpcoesERP& consulta) {
  return EnviaOpcoesERP(
      consulta, FCorAtributo, FLstCores,
      {"cor", "cores novas", "Envio de Cor", "Nao foi possivel enviar o atributo cor.", "EnvioCor_",
       " cores novas enviadas com sucesso para API"});
}

bool ConectorMagento2::EnviaTamanhos() {
  const OpcoesERP consulta{
      .sql = {"SELECT DISTINCT PA.TAM", "FROM " + DBLocal("TABPRECO") + " TP ",
              "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)"},
      .opcao =
          [](const data::DataSet& q) {
            // Each size is both label and value. DISTINCT leaves one row per exact text; sizes
            // differing only in case are caught by the case-blind lookup once the first is created
            // and added.
            return OpcaoNova{Campo(q, "TAM"), Campo(q, "TAM")};
          },
      .erro = "Não foi possível fazer abertura da exportação dos tamanhos. Exceção "};
  return EnviaOpcoesERP(consulta, FTamAtributo, FLstTamanhos,
                        {"tamanho", "tamanhos novos", "Envio de Tamanhos",
                         "Nao foi possivel enviar o atributo tamanho para API.", "EnvioTamanhos_",
                         " tamanhos novos enviados com sucesso para API."});
}

// monta fills the query's SQL; an exception from it or from Open logs both the error and the
// step's end, so a caller can simply return on false.
bool ConectorMagento2::AbreProdutos(db::TJovQuery& query, const std::function<void()>& monta) {
  try {
    monta();
    query.Open();
    RegistraLog("Quantidade de registros encontrados " + rtl::IntToStr(query.RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
            e.what(),
        "E");
    RegistraLog("Fim do envio dos produtos para API", "I");
    return false;
  }
  return true;
}

bool ConectorMagento2::PreparaSimples(const data::DataSet& q, GrupoMagento& grupo,
                                      const ExportaProdutos& exporta, const std::string& colunaId,
                                      LinhaSimples& linha) {
  // The digest is taken for every row, new or not, as both EnviaFilho and the unchanged test need
  // it. The caller must set linha's sku, rotuloCor and tam first, since the group is fed from
  // them.
  linha.md5 = exporta.MD5(q);
  linha.id = rtl::Trim(Campo(q, colunaId.c_str()));
  // No store id: a new product, always to send; it joins the group only after the store creates it
  // (EnviaFilho).
  if (linha.id.empty()) return true;
  // A product the store holds joins the group even when unchanged, so the configurable product
  // still gets its colour, size and child.
  grupo.Filho(linha.sku, linha.rotuloCor, linha.tam);
  return !exporta.Inalterada(q, linha.md5);
}

net::Json ConectorMagento2::Simples(const data::DataSet& q, const std::string& sku,
                                    net::Json atributos) {
  return {{"sku", sku},
          {"attribute_set_id", 4},
          {"price", NumeroJson(q.FieldByName("PRECO").AsFloat())},
          {"status", 1},
          {"visibility", 1},
          {"type_id", "simple"},
          {"weight", NumeroJson(q.FieldByName("PESO").AsFloat())},
          {"custom_attributes", std::move(atributos)}};
}

bool ConectorMagento2::EnviaFilho(SessaoRest& sessao, GrupoMagento& grupo, const LinhaSimples& l,
                                  const net::Json& produto, const std::string& detalhe,
                                  const std::string& colunaId) {
  const auto enviado = EnviaSimples(
      sessao, l.sku, l.id.empty() ? std::nullopt : std::optional(l.id), produto, detalhe);
  if (!enviado) return false;
  if (l.id.empty()) {
    grupo.Filho(l.sku, l.rotuloCor, l.tam);
    // The id is stamped with an empty digest; only when that write succeeds is the creation mark
    // cleared, so a product whose id could not be stamped is not created again on the next pass.
    if (CarimbaItem({l.codigo, l.cor, l.tam, *enviado, ""}, colunaId))
      CriacaoGravada(CriacaoSimples(l.sku));
  }
  // Queued with no id for new and updated products alike; EnviaConfiguravel writes these digests
  // only after the store takes the configurable product.
  grupo.carimbos.push_back({l.codigo, l.cor, l.tam, std::nullopt, l.md5});
  grupo.enviado = true;
  return true;
}

}  // namespace plataformas
