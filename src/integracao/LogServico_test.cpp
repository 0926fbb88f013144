#include "integracao/LogServico.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ErpTeste.h"
#include "integracao/TProcJovECommerce.h"
#include "rtl/Files.h"

namespace {

class Registrador : public TProcJovECommerce {
 public:
  using TProcJovECommerce::FArqStream;
  using TProcJovECommerce::RegistraLog;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

std::vector<std::string> Arquivos(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
    nomes.push_back(e.path().filename().string());
  return nomes;
}

}  // namespace

TEST(SalvaExcecao, DumpHasTheLayoutMasksSecretsAndStaysInItsFolder) {
  erpteste::Home home("dump");
  rtl::SetClock([] { return rtl::EncodeDate(2026, 12, 13) + rtl::EncodeTime(10, 20, 30, 0); });
  integracao::SalvaExcecao("../../cliente/Zé", "{\"senha\":\"s3cr3t\",\"nome\":\"x\"}",
                           "https://api.example/v1/pedidos?token=abc123&page=2", "PATCH",
                           "401 Unauthorized");
  rtl::SetClock(nullptr);
  auto nomes = Arquivos(home.Programa() + "Log/Excecao");
  ASSERT_EQ(nomes.size(), 1u);
  EXPECT_EQ(nomes[0], "_._.._cliente_Zé_261213_102030.log");
  std::string texto;
  rtl::ReadFileText(home.Programa() + "Log/Excecao/" + nomes[0], texto);
  EXPECT_EQ(texto.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(texto.find("abc123"), std::string::npos);
  EXPECT_EQ(texto.rfind("URL: https://api.example/v1/pedidos?token=", 0), 0u);
  EXPECT_NE(texto.find("\r\nMétodo: \r\n\r\n-------------------- BODY --------------------\r\n"),
            std::string::npos);
  EXPECT_NE(texto.find("-------------------- EXCECAO --------------------\r\n401 Unauthorized\r\n"
                       "----------------------------------------\r\n"),
            std::string::npos);
}

TEST(RegistraLog, ErrorSavesTheRequestMaskedAndEmptiesIt) {
  erpteste::Home home("err");
  Registrador r;
  r.FArqStream = "Authorization: Bearer tok999\r\n{\"sessionId\":\"sess42\"}";
  r.RegistraLog("aviso", "I");
  EXPECT_TRUE(Arquivos(home.Programa() + "Arquivos").empty());
  r.RegistraLog("falhou", "E");
  auto nomes = Arquivos(home.Programa() + "Arquivos");
  ASSERT_EQ(nomes.size(), 1u);
  EXPECT_EQ(nomes[0].substr(nomes[0].size() - 4), ".err");
  std::string texto;
  rtl::ReadFileText(home.Programa() + "Arquivos/" + nomes[0], texto);
  EXPECT_EQ(texto.find("tok999"), std::string::npos);
  EXPECT_EQ(texto.find("sess42"), std::string::npos);
  EXPECT_TRUE(r.FArqStream.empty());
  r.RegistraLog("de novo", "E");  // empty stream: no second file
  EXPECT_EQ(Arquivos(home.Programa() + "Arquivos").size(), 1u);
  std::string log = home.LeLogDoDia();
  EXPECT_NE(log.find("|I|aviso|"), std::string::npos);
  EXPECT_NE(log.find("|E|falhou|"), std::string::npos);
}
