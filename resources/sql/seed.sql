-- Seed rows of a new Duruduz database, in the add-in's own SQL (run through the same
-- translation as every statement the add-in writes, so one file serves both kinds).

-- The one System row: the corporate folder is stored at the first start.
Insert into System (Corporate_Environment, Dialog_Title) Values('Not set', 'Carrow and Tessel');
