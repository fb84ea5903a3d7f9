-- Seed rows of a new Duruduz database, in the add-in's own SQL (run through the same
-- translation as every statement the add-in writes, so one file serves both kinds).

-- The one System row: the corporate folder is stored at the first start.
Insert into System (Corporate_Environment, Dialog_Title) Values('Not set', 'Carrow and Tessel');

-- Menus: the rows of every popup menu and toolbar. Popup MenuType: 0 item with picture
-- and key, 1 sub-item of the item above, 2 item without picture or key. Toolbar MenuType:
-- 1 separator, else the button style (0 button, 2 one of a group, 5 with a drop-down).
-- Captions come from the string table when intResource is above 0; strResource and
-- ButtonTip hold the English text. Where windows enable items by position, the items
-- that change data come first.

-- MainMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'Make document',0,10,'Maak document',True,0,False,'Make document',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',266,'Run mailing',1,20,'Maak mailing',True,0,False,'Run mailing',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',227,'History',2,30,'Geschiedenis',True,0,False,'History',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'Send',3,40,'Versturen',True,0,False,'Send',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'Fax',4,50,'Fax',False,1,False,'Fax',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'E-mail',5,60,'Email',False,1,False,'E-mail',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'E-mail as attachment',6,70,'EmailAttm',False,1,False,'E-mail as attachment',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'Printer',7,80,'Printer',False,1,False,'Printer',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MainMenu',0,'Duruduz',8,90,'Duruduz',True,0,False,'Duruduz',False);

-- ContactsMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMenu',0,'New contact',9,10,'NewContact',False,0,False,'New contact',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMenu',214,'Edit contact',10,20,'EditContact',False,0,False,'Edit contact',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMenu',113,'Delete contact',11,30,'DeleteContact',False,0,False,'Delete contact',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMenu',0,'Link to company',12,40,'MoveToCompany',False,0,False,'Link to company',False);

-- CompaniesMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompaniesMenu',0,'New company',9,10,'NewCompany',False,0,False,'New company',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompaniesMenu',108,'Edit company',10,20,'EditCompany',False,0,False,'Edit company',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompaniesMenu',110,'Delete company',11,30,'DeleteCompany',False,0,False,'Delete company',False);

-- CompanyContactsMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompanyContactsMenu',0,'Select and return to Word',13,10,'SelectAndReturn',False,0,False,'Select and return to Word',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompanyContactsMenu',214,'Edit contact',10,20,'EditContact',False,0,False,'Edit contact',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompanyContactsMenu',0,'Remove from company',11,30,'RemoveFromCompany',False,0,False,'Remove from company',False);

-- MailingMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MailingMenu',0,'New mailing',9,10,'NewMailing',False,0,False,'New mailing',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MailingMenu',0,'Edit mailing',10,20,'EditMailing',False,0,False,'Edit mailing',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MailingMenu',137,'Delete mailing',11,30,'DeleteMailing',False,0,False,'Delete mailing',False);

-- MailingContactsMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MailingContactsMenu',0,'Remove from mailing',11,10,'RemoveFromMailing',False,0,False,'Remove from mailing',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('MailingContactsMenu',214,'Edit contact',10,20,'EditContact',False,0,False,'Edit contact',False);

-- TemplateMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateMenu',0,'New template',9,10,'NewTemplate',False,0,False,'New template',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateMenu',127,'Edit template',10,20,'EditTemplate',False,0,False,'Edit template',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateMenu',151,'Delete template',11,30,'DeleteTemplate',False,0,False,'Delete template',False);

-- ContactsMailingMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMailingMenu',0,'Add to mailing',12,10,'MoveToMailing',False,0,False,'Add to mailing',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ContactsMailingMenu',214,'Edit contact',10,20,'EditContact',False,0,False,'Edit contact',False);

-- ListsMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ListsMenu',131,'All companies',14,10,'Companies',False,0,False,'All companies',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ListsMenu',135,'All templates',15,20,'Templates',False,0,False,'All templates',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('ListsMenu',133,'All mailings',16,30,'Mailingen',False,0,False,'All mailings',False);

-- OptionsMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('OptionsMenu',408,'Data maintenance',17,10,'Data maintenance',False,0,False,'Data maintenance',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('OptionsMenu',165,'Personal settings',18,20,'Settings',False,0,False,'Personal settings',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('OptionsMenu',322,'Corporate settings',19,30,'Superuser',False,0,True,'Corporate settings',False);

-- HelpMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HelpMenu',0,'Help',20,10,'HelpIndex',False,0,False,'Help',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HelpMenu',0,'About',21,20,'Info',False,0,False,'About',False);

-- HistoryTotalMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalMenu',0,'Fax',4,10,'Fax',False,0,False,'Fax',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalMenu',0,'E-mail',5,20,'Email',False,0,False,'E-mail',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalMenu',0,'E-mail as attachment',6,30,'EmailAttm',False,0,False,'E-mail as attachment',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalMenu',0,'Printer',7,40,'Printer',False,0,False,'Printer',False);

-- CompleteBackupMenu
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',0,'Start backup',22,10,'BackupStart',False,0,False,'Start backup',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',0,'Start restore',23,20,'RestoreStart',False,0,False,'Start restore',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',0,'Delete backup',11,30,'Delete',False,0,False,'Delete backup',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',406,'Outlook contacts',24,40,'Synchronise',False,0,False,'Outlook contacts',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',297,'Cleanup',25,50,'Cleanup',False,0,False,'Cleanup',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CompleteBackupMenu',422,'Undelete items',26,60,'Undelete',False,0,False,'Undelete items',False);

-- TemplateFields_1_Menu: the key of an item is its string-table text
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',179,'',0,10,'',True,0,False,'First name',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',180,'',1,20,'',True,0,False,'Middle name',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',181,'',2,30,'',True,0,False,'Last name',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',211,'',3,40,'',True,0,False,'Full name',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',182,'',4,50,'',True,0,False,'Attention of',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',183,'',5,60,'',True,0,False,'Salutation',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',184,'',6,70,'',True,0,False,'Function',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',185,'',7,80,'',True,0,False,'Department',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',186,'',8,90,'',True,0,False,'Phone',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',187,'',9,100,'',True,0,False,'Mobile',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',188,'',10,110,'',True,0,False,'Fax',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_1_Menu',189,'',11,120,'',True,0,False,'Email address',False);

-- TemplateFields_2_Menu: the key of an item is its string-table text
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',192,'',0,10,'',True,0,False,'Company name',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',193,'',1,20,'',True,0,False,'Business address',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',194,'',2,30,'',True,0,False,'Business zipcode',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',195,'',3,40,'',True,0,False,'Business city',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',196,'',4,50,'',True,0,False,'Shipping address',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',197,'',5,60,'',True,0,False,'Shipping zipcode',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',198,'',6,70,'',True,0,False,'Shipping city',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',199,'',7,80,'',True,0,False,'Phone',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',200,'',8,90,'',True,0,False,'Fax',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',201,'',9,100,'',True,0,False,'VAT number',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',202,'',10,110,'',True,0,False,'District',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_2_Menu',203,'',11,120,'',True,0,False,'Country',False);

-- TemplateFields_3_Menu: the key of an item is its string-table text
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_3_Menu',207,'',0,10,'',True,0,False,'Set startposition',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_3_Menu',205,'',1,20,'',True,0,False,'Save',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('TemplateFields_3_Menu',206,'',2,30,'',True,0,False,'Don''t save',False);

-- DataToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',335,'Personal',0,10,'Personal',False,2,False,'Personal',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',336,'Corporate',1,20,'Corporate',False,2,False,'Corporate',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'',-1,30,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'Lists',2,40,'Lists',False,0,False,'Lists',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'Options',3,50,'Options',False,0,False,'Options',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'Help',4,60,'Help',False,0,False,'Help',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'',-1,70,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataToolBar',0,'Close',5,80,'Close',False,0,False,'Close',False);

-- EditCompanyToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditCompanyToolBar',0,'Save and close',6,10,'SaveAndClose',False,0,False,'Save and close',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditCompanyToolBar',156,'Close without saving',7,20,'DontSaveAndClose',False,0,False,'Close without saving',False);

-- EditContactToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditContactToolBar',0,'Save and close',6,10,'SaveAndClose',False,0,False,'Save and close',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditContactToolBar',156,'Close without saving',7,20,'DontSaveAndClose',False,0,False,'Close without saving',False);

-- EditMailingToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditMailingToolBar',0,'Save and close',6,10,'SaveAndClose',False,0,False,'Save and close',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditMailingToolBar',156,'Close without saving',7,20,'DontSaveAndClose',False,0,False,'Close without saving',False);

-- EditTemplateToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditTemplateToolBar',0,'Save and close',6,10,'SaveAndClose',False,0,False,'Save and close',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditTemplateToolBar',156,'Close without saving',7,20,'DontSaveAndClose',False,0,False,'Close without saving',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditTemplateToolBar',0,'',-1,30,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EditTemplateToolBar',208,'Define / edit template',8,40,'EditTemplateInWord',False,0,False,'Define / edit template',False);

-- HistoryToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryToolBar',238,'Append to history',6,10,'SaveAndClose',False,0,False,'Append to history',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryToolBar',156,'Close without saving',7,20,'DontSaveAndClose',False,0,False,'Close without saving',False);

-- HistoryTotalToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Open document',9,10,'DocumentOpen',False,0,False,'Open document',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Delete document',10,20,'DocumentDelete',False,0,False,'Delete document',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Send',11,30,'Send',False,5,False,'Send',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'',-1,40,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Documents of this contact',12,50,'Duruduz',False,2,False,'Documents of this contact',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Documents of this template',13,60,'Template',False,2,False,'Documents of this template',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'All documents',14,70,'ShowAll',False,2,False,'All documents',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'',-1,80,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('HistoryTotalToolBar',0,'Close',5,90,'Close',False,0,False,'Close',False);

-- EmailToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EmailToolBar',0,'Send',11,10,'Ok',False,0,False,'Send',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('EmailToolBar',150,'Cancel',7,20,'Cancel',False,0,False,'Cancel',False);

-- LoggingToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('LoggingToolBar',0,'Delete log',10,10,'Delete',False,0,False,'Delete log',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('LoggingToolBar',0,'Print',15,20,'Print',False,0,False,'Print',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('LoggingToolBar',0,'',-1,30,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('LoggingToolBar',0,'Close',5,40,'Close',False,0,False,'Close',False);

-- DataMaintenanceToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataMaintenanceToolBar',359,'Backup',16,10,'Backup',False,5,False,'Backup',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataMaintenanceToolBar',0,'Log',17,20,'Logging',False,0,False,'Log',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataMaintenanceToolBar',0,'',-1,30,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('DataMaintenanceToolBar',0,'Close',5,40,'Cancel',False,0,False,'Close',False);

-- UndeleteToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('UndeleteToolBar',422,'Undelete items',18,10,'Undelete',False,0,False,'Undelete items',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('UndeleteToolBar',0,'',-1,20,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('UndeleteToolBar',150,'Cancel',7,30,'Cancel',False,0,False,'Cancel',False);

-- CleanupToolBar
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CleanupToolBar',297,'Cleanup',19,10,'Execute',False,0,False,'Cleanup',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CleanupToolBar',0,'',-1,20,'',False,1,False,'',False);
Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('CleanupToolBar',150,'Cancel',7,30,'Cancel',False,0,False,'Cancel',False);
