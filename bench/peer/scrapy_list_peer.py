# A Scrapy spider doing the list job of the list benchmark: pages 1..N of the benchmark shop through
# the HTTP proxy of sample-market, GB18030 pages, link/title/price of every item, one SQLite
# transaction per page (WAL). Usage: python3 scrapy_list_peer.py PORT DB_FILE (Debian python3-scrapy).
# PEER_SCHEME=https reads the shop's "https://" address through the proxy's CONNECT tunnels (Scrapy
# does not check the certificate). Run by bench/compare_list_peer.sh and bench/tls_round_trip.sh.
import os, re, sqlite3, sys
import scrapy
from scrapy.crawler import CrawlerProcess

PORT, DB = sys.argv[1], sys.argv[2]
PROXY = "http://127.0.0.1:%s" % PORT
START = "%s://bench.taobao.com/search.htm?q=a" % os.environ.get("PEER_SCHEME", "http")


class SqlitePipeline:
    def open_spider(self, spider):
        self.db = sqlite3.connect(DB)
        # WAL as the CLI's DB1.MDB, with SQLite's default synchronous FULL (the CLI commits list
        # pages with NORMAL, see TCommitSync::Deferred)
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("CREATE TABLE IF NOT EXISTS baby (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                        " title TEXT, price REAL, link TEXT, FileName TEXT)")
        self.db.commit()

    def process_item(self, item, spider):
        with self.db:  # one transaction per page
            self.db.executemany("INSERT INTO baby (title, price, link, FileName) VALUES (?,?,?,'bench')",
                                item["rows"])
        return item

    def close_spider(self, spider):
        self.db.close()


class ListSpider(scrapy.Spider):
    name = "list"
    custom_settings = {
        "CONCURRENT_REQUESTS": int(os.environ.get("PEER_WORKERS", "5")),
        "AUTOTHROTTLE_ENABLED": False,
        "ROBOTSTXT_OBEY": False,
        "LOG_LEVEL": "WARNING",
        "REQUEST_FINGERPRINTER_IMPLEMENTATION": "2.7",
        "ITEM_PIPELINES": {SqlitePipeline: 300},
    }
    if os.environ.get("SPIDER_COMPRESSION") == "0":  # ask for identity bodies, as the CLI does
        custom_settings["COMPRESSION_ENABLED"] = False

    def start_requests(self):
        yield scrapy.Request(START, meta={"proxy": PROXY}, callback=self.parse_first)

    def parse_first(self, response):
        response = response.replace(encoding="gb18030")
        cur, total = map(int, response.css("div.page-info::text").get().split("/"))
        yield from self.parse_page(response)
        for n in range(2, total + 1):
            yield scrapy.Request("%s&pageNo=%d" % (START, n), meta={"proxy": PROXY}, callback=self.parse_page)

    def parse_page(self, response):
        response = response.replace(encoding="gb18030")
        rows = []
        for li in response.css("ul.shop-list li.item"):
            a = li.xpath(".//a[contains(@href, 'item.htm')]")
            link = response.urljoin(a.attrib["href"])
            title = a.xpath("string()").get().strip()
            price = float(li.css("strong::text").get().replace("\uffe5", "").strip())
            rows.append((title, price, link))
        yield {"rows": rows}


if __name__ == "__main__":
    process = CrawlerProcess()
    process.crawl(ListSpider)
    process.start()
