-- Demo hotel: company accounts, groups, stays and reservations, guests, restaurant checks,
-- point-of-sale and entertainment orders, stored-value cards. Accounts carry only their own
-- kind letter (S0001, G0001, A0001, C0001, P0001, F0001).

INSERT INTO AROrder (ARAccount, corp, ACtype) VALUES
  ('A0001', '上海华东贸易有限公司', '01'),
  ('A0002', '锦江国际旅行社', '02'),
  ('A0003', '中信证券上海分公司', '01');

INSERT INTO Gorder (GAccount, State, GName, gaxname, arvDate, offDate, roomNum, ARAccount,
                    ISDestine, ISYS, DJRoomNOList, ywuserID, memo)
VALUES
  ('G0001', 'I', '华东旅游团', '华东旅游团', (current_date - 1) + time '18:30',
   (current_date + 2) + time '08:00', 3, 'A0002', 1, 1, '103 104 105 ', 'Y01', '含早餐'),
  ('G0002', 'R', '北京商务考察团', '北京商务考察团', (current_date + 1) + time '14:00',
   (current_date + 3) + time '12:00', 2, NULL, 1, 0, NULL, NULL, NULL);

INSERT INTO GResRoom (GAccount, roomtype, DroomNum) VALUES
  ('G0001', 'BZ', 0), ('G0001', 'DC', 0), ('G0002', 'DC', 2);

-- Stays in the house (I), reservations (R, C), a no-show (X), departures of today (O) and a
-- stay checked out with an open bill (K).
INSERT INTO Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, SKTypeID, CRPID, TPrice,
                    arvDate, offDate, LBFeeTime, GAccount, Account, LAccount, ARAccount,
                    ISYS, ISDestine, SJRZDay, ZCNum, ydjNum, AllClientName, GAXName, origin,
                    ywuserID, operator, JZUser, commisioninfo, memo)
VALUES
  ('S0001', 'I', '101', 'BZ', 1, '1', NULL, 268.00, (current_date - 1) + time '14:20',
   (current_date + 1) + time '12:00', NULL, NULL, NULL, NULL, NULL,
   1, 1, 1, 1, 1, '张伟', NULL, '02', NULL, '张丽', NULL, NULL, '无烟房'),
  ('S0002', 'I', '102', 'BZ', 1, '1', NULL, 238.00, (current_date - 2) + time '16:05',
   current_date + time '12:00', NULL, NULL, NULL, NULL, 'A0001',
   1, 1, 2, 1, 1, '李娜', NULL, '01', 'Y01', '张丽', NULL, '20元/天', NULL),
  ('S0003', 'I', '103', 'BZ', 1, '2', NULL, 220.00, (current_date - 1) + time '18:30',
   (current_date + 2) + time '08:00', NULL, 'G0001', 'G0001', NULL, NULL,
   1, 1, 1, 2, 1, '王芳', '华东旅游团', '03', 'Y01', '张丽', NULL, NULL, NULL),
  ('S0004', 'I', '104', 'BZ', 1, '2', NULL, 220.00, (current_date - 1) + time '18:30',
   (current_date + 2) + time '08:00', NULL, 'G0001', 'G0001', NULL, NULL,
   1, 1, 1, 2, 1, '刘洋', '华东旅游团', '03', 'Y01', '张丽', NULL, NULL, NULL),
  ('S0005', 'I', '105', 'DC', 1, '2', NULL, 250.00, (current_date - 1) + time '18:30',
   (current_date + 2) + time '08:00', NULL, 'G0001', 'G0001', NULL, NULL,
   1, 1, 1, 2, 1, '陈杰', '华东旅游团', '03', 'Y01', '张丽', NULL, NULL, NULL),
  ('S0006', 'I', '106', 'DC', 2, '1', '1', 50.00, localtimestamp - interval '2 hours',
   localtimestamp + interval '2 hours', NULL, NULL, NULL, NULL, NULL,
   0, 0, 0, 0, 1, '赵磊', NULL, '01', NULL, '张丽', NULL, NULL, '钟点房'),
  ('S0007', 'I', '108', 'SR', 1, '1', NULL, 388.00, (current_date - 1) + time '20:10',
   (current_date + 1) + time '12:00', NULL, NULL, NULL, 'S0007', NULL,
   1, 1, 1, 1, 1, 'John Smith', NULL, '02', NULL, '张丽', NULL, NULL, '与109联房'),
  ('S0008', 'I', '109', 'SR', 1, '1', NULL, 388.00, (current_date - 1) + time '20:10',
   (current_date + 1) + time '12:00', NULL, NULL, NULL, 'S0007', NULL,
   1, 1, 1, 1, 1, '陈美玲', NULL, '02', NULL, '张丽', NULL, NULL, '与108联房'),
  ('S0009', 'I', '110', 'TF', 6, '1', NULL, 9800.00, (current_date - 40) + time '15:00',
   (current_date + 50) + time '12:00', current_date + 19, NULL, NULL, NULL, NULL,
   1, 1, 40, 1, 1, '周强', NULL, '01', 'Y01', '李红', NULL, NULL, '长包房，按月结算'),
  ('S0010', 'I', '205', 'DC', 1, '1', NULL, 328.00, current_date + time '10:30',
   (current_date + 1) + time '12:00', NULL, NULL, NULL, NULL, NULL,
   0, 0, 0, 1, 1, '吴静', NULL, '01', NULL, '张丽', NULL, NULL, NULL),
  ('S0011', 'I', '301', 'BZ', 3, '1', NULL, 198.00, (current_date - 15) + time '11:00',
   (current_date + 15) + time '12:00', NULL, NULL, NULL, NULL, NULL,
   1, 1, 15, 1, 1, '何敏', NULL, '01', NULL, '张丽', NULL, NULL, '长住客，按日计费'),
  ('S0020', 'C', '107', 'DC', 1, '1', NULL, 328.00, current_date + time '18:00',
   (current_date + 2) + time '12:00', NULL, NULL, NULL, NULL, NULL,
   0, 1, 0, 1, 0, '钱进', NULL, '02', NULL, '张丽', NULL, NULL, '已付订金'),
  ('S0021', 'R', '208', 'SR', 1, '1', NULL, 388.00, (current_date + 1) + time '15:00',
   (current_date + 3) + time '12:00', NULL, NULL, NULL, NULL, NULL,
   0, 1, 0, 0, 0, '孙丽', NULL, '02', NULL, '张丽', NULL, NULL, NULL),
  ('S0022', 'R', '206', 'DC', 1, '2', NULL, 300.00, (current_date + 1) + time '14:00',
   (current_date + 3) + time '12:00', NULL, 'G0002', 'G0002', NULL, NULL,
   0, 1, 0, 0, 0, '北京商务考察团', '北京商务考察团', '03', NULL, '张丽', NULL, NULL, NULL),
  ('S0023', 'X', NULL, 'BZ', 1, '1', NULL, 288.00, (current_date - 1) + time '18:00',
   (current_date + 1) + time '12:00', NULL, NULL, NULL, NULL, 'A0001',
   1, 1, 0, 0, 0, '冯刚', NULL, '01', NULL, '张丽', NULL, NULL, '预订未到'),
  ('S0030', 'O', '201', 'BZ', 1, '1', NULL, 268.00, (current_date - 2) + time '15:00',
   current_date + time '09:40', NULL, NULL, NULL, NULL, NULL,
   0, 1, 2, 1, 1, '孙浩', NULL, '02', NULL, '张丽', '张丽', NULL, NULL),
  ('S0031', 'K', '302', 'BZ', 1, '1', NULL, 288.00, (current_date - 1) + time '13:00',
   current_date + time '08:30', NULL, NULL, NULL, NULL, NULL,
   0, 0, 1, 0, 1, '林峰', NULL, '01', NULL, '张丽', '张丽', NULL, '挂账离店');

UPDATE Sorder SET GResRoomID = (SELECT AutoID FROM GResRoom WHERE GAccount = 'G0002')
 WHERE SAccount = 'S0022';

INSERT INTO ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) VALUES
  ('A0001', 'BZ', 238.00), ('A0001', 'DC', 268.00),
  ('G0001', 'BZ', 220.00), ('G0001', 'DC', 250.00), ('G0001', 'SR', NULL);

INSERT INTO commision (SGAccount, ARAccount, ARName, State, ISDR, DayAmount, CommDesc,
                       operator, YJAmount)
VALUES ('S0002', 'A0001', '上海华东贸易有限公司', 'I', 1, 20.00, '协议佣金', '张丽', 40.00),
       ('G0001', 'A0002', '锦江国际旅行社', 'I', 0, 100.00, '团队佣金', '张丽', 0);

-- Extra items: broadband every night, an extra bed every night, a 10 % service charge.
INSERT INTO SKFeeName (SAccount, XMIDS, XMAmount, IsDay) VALUES
  ('S0001', 3, 30.00, 1), ('S0002', 2, 80.00, 1), ('S0010', 1, 10.00, 1);

INSERT INTO GARFee (GARAccount, FeesNO) VALUES ('G0001', 'B025');

-- Room chart: stay blocks, reservations, out of order and house use.
INSERT INTO RoomChart (RoomNo, RoomType, Type, Account, GXAccount, SDate, EDate)
SELECT RoomNO, RoomTypeID, 'I', SAccount, GAccount, arvDate::date, offDate::date
FROM Sorder WHERE State = 'I';
INSERT INTO RoomChart (RoomNo, RoomType, Type, Account, GXAccount, SDate, EDate) VALUES
  ('107', 'DC', 'R', 'S0020', NULL, current_date, current_date + 2),
  ('208', 'SR', 'R', 'S0021', NULL, current_date + 1, current_date + 3),
  ('206', 'DC', 'R', 'S0022', 'G0002', current_date + 1, current_date + 3),
  ('203', 'BZ', 'X', 'B0001', NULL, current_date - 1, current_date + 2),
  ('204', 'BZ', 'U', 'U0001', NULL, current_date - 3, current_date + 4);

INSERT INTO ChangeRoom (SAccount, opTime, RoomNoOld, RoomNoNew) VALUES
  ('S0030', (current_date - 1) + time '10:00', '202', '201');

-- Guests; 郑凯 is a known guest from an earlier stay, not in the house.
INSERT INTO client (CLName, sex, birthday, certificate, certID, provinceID, addr,
                    countryID, WNameX, WNameM, RoomNO, SAccount, ISRZ, IsHis, ISToday, AddUpDay,
                    AddUpNum, AddUpamount)
VALUES
  ('张伟', '男', '1980-03-12', '1', '310101198003120031', '310101', '上海市黄浦区南京东路1号',
   'CHN', NULL, NULL, '101', 'S0001', 1, 1, 0, 4, 2, 1136.00),
  ('李娜', '女', '1986-07-01', '1', '320102198607010042', '320102', '南京市玄武区中山路8号',
   'CHN', NULL, NULL, '102', 'S0002', 1, 0, 0, 0, 0, 0),
  ('王芳', '女', '1975-11-20', '1', '330106197511200023', '330106', '杭州市西湖区文三路5号',
   'CHN', NULL, NULL, '103', 'S0003', 1, 0, 0, 0, 0, 0),
  ('刘洋', '男', '1978-02-14', '1', '330106197802140015', '330106', '杭州市西湖区文二路9号',
   'CHN', NULL, NULL, '104', 'S0004', 1, 0, 0, 0, 0, 0),
  ('陈杰', '男', '1990-09-09', '1', '330102199009090011', '330102', '杭州市上城区解放路3号',
   'CHN', NULL, NULL, '105', 'S0005', 1, 0, 0, 0, 0, 0),
  ('赵磊', '男', '1992-05-05', '1', '310104199205050017', '310104', '上海市徐汇区漕溪路2号',
   '1', NULL, NULL, '106', 'S0006', 1, 0, 1, 0, 0, 0),
  ('John Smith', '男', '1970-01-30', '3', 'P12345678', NULL, NULL,
   'USA', 'Smith', 'John', '108', 'S0007', 1, 0, 0, 0, 0, 0),
  ('陈美玲', '女', '1983-04-18', '2', 'H0123456', NULL, '香港九龙弥敦道88号',
   'HKG', NULL, NULL, '109', 'S0008', 1, 0, 0, 0, 0, 0),
  ('周强', '男', '1968-12-01', '1', '110105196812010019', '110105', '北京市朝阳区建国路6号',
   'CHN', NULL, NULL, '110', 'S0009', 1, 1, 0, 40, 1, 9800.00),
  ('吴静', '女', '1995-06-06', '1', '310115199506060028', '310115', '上海市浦东新区世纪大道1号',
   'CHN', NULL, NULL, '205', 'S0010', 1, 0, 1, 0, 0, 0),
  ('何敏', '女', '1988-08-08', '1', '440104198808080026', '440104', '广州市越秀区北京路7号',
   'CHN', NULL, NULL, '301', 'S0011', 1, 0, 0, 0, 0, 0),
  ('孙浩', '男', '1982-10-10', '1', '370102198210100013', '370102', '济南市历下区泉城路4号',
   'CHN', NULL, NULL, '201', 'S0030', 0, 1, 0, 5, 3, 1660.00),
  ('郑凯', '男', '1979-01-01', '1', '510104197901010012', '510104', '成都市锦江区春熙路2号',
   'CHN', NULL, NULL, NULL, NULL, 0, 1, 0, 2, 1, 576.00),
  ('林峰', '男', '1991-03-03', '1', '350102199103030014', '350102', '福州市鼓楼区五四路6号',
   'CHN', NULL, NULL, '302', 'S0031', 0, 0, 0, 0, 0, 0);

INSERT INTO clientHis (SAccount, clientID)
SELECT SAccount, clientID FROM client WHERE SAccount IS NOT NULL;

-- Restaurant: a confirmed dinner reservation, an open check, a check paid in cash and one
-- moved to a room.
INSERT INTO Corder (CAccount, State, STime, YTime, BTime, OTime, deskNo, sibieid, RenNum,
                    waiterID, GAXName, ISJZ, Account, paytype, AllAmount, operator)
VALUES
  ('C0001', 'C', current_date, current_date + time '18:00', NULL, NULL, 'T03', 3, 6,
   NULL, '钱先生', 0, NULL, NULL, NULL, '王强'),
  ('C0002', 'I', current_date, NULL, localtimestamp - interval '1 hour', NULL, 'T01', 2, 4,
   'W02', NULL, 0, NULL, NULL, NULL, '王强'),
  ('C0003', 'O', current_date, NULL, localtimestamp - interval '3 hours',
   localtimestamp - interval '2 hours', 'T02', 2, 5, 'W01', NULL, 0, NULL, '1', 356.00, '王强'),
  ('C0004', 'O', current_date, NULL, localtimestamp - interval '3 hours',
   localtimestamp - interval '150 minutes', 'T04', 2, 2, 'W01', NULL, 1, 'S0001', NULL, 128.00,
   '王强');

INSERT INTO COrderItem (CAccount, MenuNO, amount) VALUES
  ('C0002', '10010001', 88.00), ('C0002', '20020003', 45.00),
  ('C0003', '10010002', 128.00), ('C0003', '30030001', 98.00), ('C0003', '40040002', 68.00),
  ('C0003', '60060001', 30.00), ('C0003', '00000001', 32.00),
  ('C0004', '10010001', 88.00), ('C0004', '50050001', 40.00);

INSERT INTO COrderDesk (CAccount, deskno) VALUES
  ('C0001', 'T03'), ('C0002', 'T01'), ('C0003', 'T02'), ('C0004', 'T04');

INSERT INTO Porder (PAccount, State, Account, MainPosID) VALUES
  ('P0001', 'O', NULL, 'PA'), ('P0002', 'O', 'S0002', 'PB');
INSERT INTO POrderItem (PAccount, MainPosID, amount) VALUES
  ('P0001', 'PA', 60.00), ('P0002', 'PB', 45.00);

INSERT INTO Forder (FAccount, MainFunID, State, deskNo, Fdiscount, TPrice, STime, OTime, GAXName)
VALUES ('F0001', 'FA', 'O', 'K01', 1.00, 200.00, localtimestamp - interval '5 hours',
        localtimestamp - interval '3 hours', NULL);

-- Stored-value cards and company payments.
INSERT INTO Card (CardID, labelID, ISYX) VALUES ('V0001', 'L0001', 1), ('V0002', 'L0002', 0);
INSERT INTO CardXFItem (CardID, ISXF, Amount, SJAmount) VALUES
  ('V0001', 0, 1000.00, 1000.00), ('V0001', 1, 120.00, 120.00);
INSERT INTO ARBalance (ARJAmount, ISYS) VALUES (5000.00, 1), (2000.00, 0);
