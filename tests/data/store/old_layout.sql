-- An item list database of an older layout: table baby without the price column, the image
-- tables without the ready and width-and-height flags, no key pool and no scratch tables.
-- One statement per line; the test helper runs them in order.
CREATE TABLE baby (ID INTEGER PRIMARY KEY AUTOINCREMENT, 宝贝名称 varchar(255), 宝贝链接 text, FileName varchar(255), IsDL BOOLEAN NOT NULL DEFAULT 0);
CREATE TABLE images (ID INTEGER PRIMARY KEY AUTOINCREMENT, weburl text, localurl text, replaceurl text, IsSuccess BOOLEAN);
CREATE TABLE wapimages (ID INTEGER PRIMARY KEY AUTOINCREMENT, weburl text, localurl text, replaceurl text, IsSuccess BOOLEAN, IsReady BOOLEAN);
INSERT INTO baby (宝贝名称, 宝贝链接, FileName, IsDL) VALUES ('old dress', 'http://item.example.com/item.htm?id=1', 'last_run', 1);
INSERT INTO baby (宝贝名称, 宝贝链接, FileName, IsDL) VALUES ('old coat', 'http://item.example.com/item.htm?id=2', 'last_run', 0);
INSERT INTO images (weburl, localurl, replaceurl, IsSuccess) VALUES ('http://img.example.com/a.jpg', 'a.jpg', 'a.jpg', 1);
INSERT INTO images (weburl, localurl, replaceurl, IsSuccess) VALUES ('http://img.example.com/a.jpg', 'a(1).jpg', 'a(1).jpg', 1);
