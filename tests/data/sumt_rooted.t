#NEXUS
[ID: 3141592653]
begin trees;
   tree t1 = ((A,B),((C,D),(E,F)));
   tree t2 = (((A,B),C),(D,(E,F)));
   tree t3 = ((A,B),((C,F),(D,E)));
   tree t4 = ((A,B),(C,(D,(E,F))));
   tree t5 = ((A,(B,F)),(C,(D,E)));
   tree t6 = ((A,(B,F)),((C,D),E));
end;
