// The ERP connection of the pass, the physical table names and the integration columns.
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/TProcJovECommerce.h"
#include "integracao/TabelasERP.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

// BuscaDadosConexao sets the port to -1 when there is no usable connection data. The connection is
// closed before the new data is applied so that Open uses it. A failure is logged and returns
// false instead of throwing.
bool TProcJovECommerce::ConectaBase() {
  RegistraLog("Inicia a Conexão ao Banco de Dados", "I");
  BuscaDadosConexao();
  if (FDadosConexao.iPorta == -1) return false;
  try {
    FConexaoJov->Close();
    integracao::AplicaDadosConexao(*FConexaoJov, FDadosConexao);
    FConexaoJov->Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string("Erro ao Conectar a Base: ") + e.what(), "E");
    return false;
  }
}

// NomeTabelaLocal gives the ArqLocal mapping first, then the FEmpresa suffix (or _001 when there
// is none), and throws on names that are not identifiers.
std::string TProcJovECommerce::DBLocal(const std::string& tabela) const {
  return integracao::NomeTabelaLocal(tabela, FEmpresa, FLstArqLocal);
}

void TProcJovECommerce::CarregaArqLocal() {
  integracao::CarregaArqLocal(*FConexaoJov, FLstArqLocal);
}

// Each row holds the condition, table, column, size and the option that needs it, and only rows
// whose condition holds are returned, in order. A name can repeat: with p = 7 and FbExpProdutos,
// both PA_ITEN ID_ECOM rows qualify. The second CriaCampo then finds the column and returns true.
// The MD5 rows for p < 20 and for {20, 21} never both apply.
std::vector<TProcJovECommerce::CampoNecessario> TProcJovECommerce::CamposNecessarios() const {
  const int p = static_cast<int>(FComunicacao);
  // True when the platform code is in the list.
  auto em = [p](std::initializer_list<int> lista) {
    for (int v : lista)
      if (v == p) return true;
    return false;
  };
  const char* const produtos = "[Exporta] Produtos=S";
  const char* const precos = "[Exporta] TabelasPrecos=S";
  const char* const rastreio = "[Exporta] Rastreamento=S";
  const char* const categorias = "[Exporta] Categorias=S";
  // The order import of these platforms finds each item by the store's id.
  const char* const pedidos = "a importação de pedidos desta plataforma ([Opcao] Opcao)";
  const CampoNecessario campos[] = {
      {FbExpMateriais && p == 7, "MAT_ITEN", "ID_ECOM", 15, "[Exporta] Materiais=S"},
      {FbExpMateriais && p == 7, "MAT_ITEN", "MD5", 50, "[Exporta] Materiais=S"},
      {FbExpProdutos && (em({1, 2, 3, 4, 6, 7, 9, 10, 11}) || (p >= 13 && p <= 19)), "PA_ITEN",
       "ID_ECOM", 15, produtos},
      {em({2, 6, 7, 9, 10, 11, 13, 14, 15, 18, 20, 21}), "PA_ITEN", "ID_ECOM", 15, pedidos},
      {FbExpProdutos && p < 20, "PA_ITEN", "MD5", 50, produtos},
      {FbExpProdutos && em({8, 12}), "PA_ITEN", "ID_ECOM_MAGENTO", 15, produtos},
      // Tray and VTEX keep the id of each code's main product.
      {FbExpProdutos && em({9, 14}), "PRODUTO", "ID_ECOM", 15, produtos},
      {FbExpProdutos && em({20, 21}), "PA_ITEN", "MD5", 50, produtos},
      {FbExpTabPrecos && p == 3, "TABPRECO", "ID_ECOM", 15, precos},
      {FbExpTabPrecos && p == 3, "REGIAO", "ID_ECOM", 15, precos},
      {FbExpTabPrecos && p == 3, "TABPRECO", "MD5", 50, precos},
      {FbExpTabPrecos && p == 19, "REGIAO", "ID_ECOM", 15, precos},
      {FbExpRastreamento && (em({0, 3, 7, 9, 12}) || (p >= 13 && p <= 20)), "PEDIDO",
       "RASTREIO_ECOM", 3, rastreio},
      // QCommerce marks the invoices it sent.
      {p == 4, "PEDIDO", "RASTREIO_ECOM", 3, "a importação de pedidos desta plataforma ([Opcao] Opcao)"},
      {FbExpCategorias && em({15, 18}), "ETQ_PROD", "ID_ECOM", 15, categorias},
      // Adsomos reads each product's category id in its export.
      {FbExpProdutos && p == 18, "ETQ_PROD", "ID_ECOM", 15, produtos},
      {FbExpCategorias && p == 3, "GRUPO_PA", "ID_ECOM", 15, categorias},
      {FbExpCondPag && p == 3, "CONDICAO", "ID_ECOM", 15, "[Exporta] CondicaoPag=S"},
      {FbExpFormaPag && p == 3, "TABSIT", "ID_ECOM", 15, "[Exporta] FormaPag=S"},
      {FbExpClientes && p == 3, "ENTIDADE", "ID_ECOM", 15, "[Exporta] Clientes=S"},
  };
  std::vector<CampoNecessario> necessarios;
  for (const CampoNecessario& c : campos)
    if (c.condicao) necessarios.push_back(c);
  return necessarios;
}

bool TProcJovECommerce::VerificaCampos() {
  RegistraLog("Inicio da verificacao dos campos do E-Commerce", "I");
  // Stops at the first column that cannot be created, which CriaCampo has already logged, so the
  // end line is not written.
  for (const CampoNecessario& c : CamposNecessarios())
    if (!CriaCampo(c.tabela, c.campo, c.tamanho, c.ajuste)) return false;
  RegistraLog("Fim da verificacao dos campos do E-Commerce", "I");
  return true;
}

bool TProcJovECommerce::CriaCampo(const std::string& tabela, const std::string& campo,
                                  int tamanho, const std::string& ajuste) {
  try {
    // The name checks run inside the try, so a bad table or column name is logged and returns
    // false instead of throwing.
    std::string fisica = DBLocal(tabela);
    integracao::ChecaIdentificador(campo);
    auto query = NovaQuery();
    query->SQL().Add("SELECT * FROM " + fisica);
    // Opens no rows and only reads the column list.
    query->SQL().Add("WHERE 2 = 1");
    query->Open();
    // An existing column is kept as it is, whatever its size.
    if (query->FindField(campo)) return true;
    query->Close();
    // The Oracle driver gets VARCHAR2.
    std::string tipo = FConexaoJov->DriverName() == "Ora" ? " VARCHAR2(" : " VARCHAR(";
    query->SQL().Clear();
    query->SQL().Add("ALTER TABLE " + fisica + " ADD " + campo + tipo + std::to_string(tamanho) +
                     ");");
    query->ExecSQL();
    // Commits the new column right away, before the statements of the pass that use it.
    FConexaoJov->CommitRetaining();
    RegistraLog(
        "Criado campo " + campo + " na tabela " + tabela + " tamanho " + std::to_string(tamanho),
        "I");
    return true;
  } catch (const std::exception& e) {
    // When given, the option that needs the column is named in the log so the user knows what to
    // turn off.
    RegistraLog("Nao foi possivel criar o campo " + campo + " na tabela " + tabela +
                    (ajuste.empty() ? "" : ", que " + ajuste + " usa") + ". Excecao " + e.what(),
                "E");
    return false;
  }
}

bool TProcJovECommerce::ExisteTabela(const std::string& tabela) {
  return integracao::ExisteTabela(*FConexaoJov, tabela);
}
